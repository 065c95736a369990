#include "core/file_access.h"

#include "engine/dbf_header.h"
#include "engine/file_io.h"

#include <QLocale>
#include <algorithm>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace qv::core {

namespace {

std::string indexFileBeside(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    for (const char* ext : {".CDX", ".cdx", ".Cdx"})
        if (engine::fileExists(stem + ext)) return stem + ext;
    return {};
}

} // namespace

FileAccess checkFileAccess(const std::string& path) {
    FileAccess a;
    // access() answers as the open would, also for root and for read-only mounts.
    const std::string index = indexFileBeside(path);
    a.writable = ::access(path.c_str(), W_OK) == 0 && (index.empty() || ::access(index.c_str(), W_OK) == 0);

    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return a;
    const auto size = static_cast<uint64_t>(in.tellg());
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 65536 + 32)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()))) return a;
    try {
        const engine::DbfHeader h = engine::parseDbfHeader(head.data(), head.size(), size, path);
        if (h.recordLength == 0) return a;
        a.promised = long(h.recordCount);
        a.held = long((size - h.headerLength) / h.recordLength);
        a.cutShort = a.held < a.promised;
    } catch (const std::exception&) {
        // A header the engine refuses is reported by the open itself.
    }
    return a;
}

QString cutShortText(const QString& fileName, const FileAccess& access) {
    const QLocale c(QLocale::English);
    return QString(
               "%1 is damaged or cut short: its header promises %2 records, but the file holds only %3.\n\n"
               "It is open read-only, so nothing in it changes. Repair keeps a copy of the damaged "
               "file first, then rewrites it with the %3 whole records.")
        .arg(fileName, c.toString(qlonglong(access.promised)), c.toString(qlonglong(access.held)));
}

QString openFailureText(const QString& fileName, const QString& engineError) {
    if (engineError.contains("overrun"))
        return fileName + " is damaged or cut short: it ends inside its header, so no record can be read "
                          "from it. It was not opened, and nothing in it was changed.";
    return engineError;
}

std::string damagedCopyName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : ".DBF";
    for (int n = 1;; ++n) {
        std::string candidate = stem + "-damaged" + (n == 1 ? std::string() : std::to_string(n)) + ext;
        if (!engine::fileExists(candidate) && indexFileBeside(candidate).empty()) return candidate;
    }
}

} // namespace qv::core
