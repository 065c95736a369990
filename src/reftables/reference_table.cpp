#include "reftables/reference_table.h"

#include "engine/codepage.h"
#include "engine/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::reftables {

using core::Prompter;
using engine::EngineError;

QString engineText(const std::string& what) {
    QString utf8 = QString::fromUtf8(what);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromStdString(engine::cp1252ToUtf8(what));
}

// ------------------------------------------------------------------ files

namespace files {

namespace {

std::vector<char> readAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ok = !in.bad();
    return bytes;
}

std::string systemError(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

bool sameContents(const std::string& a, const std::string& b) {
    bool okA = false, okB = false;
    auto bytesA = readAll(a, okA);
    auto bytesB = readAll(b, okB);
    return okA && okB && bytesA == bytesB;
}

CopyResult copyNoReplace(const std::string& from, const std::string& to, std::string& error) {
    if (engine::fileExists(to)) return CopyResult::TargetExists;
    bool ok = false;
    auto bytes = readAll(from, ok);
    if (!ok) {
        error = from + ": cannot read";
        return CopyResult::Failed;
    }
    const std::string temp = to + ".part";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError(temp, "cannot create");
        return CopyResult::Failed;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool written = done == bytes.size() && ::fsync(fd) == 0;
    if (!written) error = systemError(temp, "cannot write");
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return CopyResult::Failed;
    }
    // link() refuses an existing name, so a backup that appeared meanwhile is never overwritten.
    CopyResult result = CopyResult::Copied;
    if (::link(temp.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            result = CopyResult::TargetExists;
        } else if (engine::fileExists(to)) {
            result = CopyResult::TargetExists;
        } else if (::rename(temp.c_str(), to.c_str()) != 0) { // file systems without hard links
            error = systemError(to, "cannot create");
            result = CopyResult::Failed;
        }
    }
    ::unlink(temp.c_str());
    if (result == CopyResult::Copied) flushDirectory(engine::directoryOf(to));
    return result;
}

bool flush(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool flushDirectory(const std::string& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool renameOver(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = systemError(to, "cannot replace");
    return false;
}

std::string indexFileOf(const std::string& tablePath) {
    const auto slash = tablePath.find_last_of('/');
    const auto dot = tablePath.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? tablePath.substr(0, dot) : tablePath;
    for (const char* ext : {".CDX", ".cdx", ".Cdx"})
        if (engine::fileExists(stem + ext)) return stem + ext;
    const std::string ext = hasExt ? tablePath.substr(dot + 1) : "";
    bool lower = !ext.empty();
    for (unsigned char c : ext)
        lower = lower && !std::isupper(c);
    return stem + (lower ? ".cdx" : ".CDX");
}

void removeTableFiles(const std::string& tablePath) {
    const std::string index = indexFileOf(tablePath);
    if (engine::fileExists(tablePath)) engine::removeFile(tablePath);
    if (engine::fileExists(index)) engine::removeFile(index);
}

} // namespace files

// ------------------------------------------------------------------ ReferenceTable

namespace {
std::string fieldCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}
} // namespace

bool hasCurrentRecord(const engine::Table& table) {
    return table.isOpen() && table.recordData(table.RecNo()) != nullptr && table.isVisible(table.RecNo());
}

void beginEdit(engine::Table& table) {
    if (table.state() != engine::Table::State::Browse) return;
    if (hasCurrentRecord(table))
        table.Edit();
    else
        table.Append();
}

ReferenceTable::ReferenceTable(const TableLayout& layout, core::Prompter& prompter)
    : prompter_(prompter), layout_(layout) {
    table_.afterDelete = [this](engine::Table&) {
        if (packAfterDelete_) pack();
    };
}

void ReferenceTable::step(std::string_view name) {
    if (upgradeStepHook) upgradeStepHook(name);
}

void ReferenceTable::reportEngineError(const std::string& what) {
    note("error: " + engineText(what).toStdString());
    prompter_.message(engineText(what), Prompter::Icon::Error);
}

bool ReferenceTable::openTable(bool exclusive) {
    table_.setExclusive(exclusive);
    try {
        table_.open();
    } catch (const EngineError& e) {
        reportEngineError(e.what());
        return false;
    }
    for (const auto& fault : table_.faults())
        note("warning: " + engineText(fault).toStdString());
    return true;
}

bool ReferenceTable::setDefaultOrder() {
    const int tag = table_.TagArea(kDefaultTag);
    return tag > 0 && table_.SetOrder(tag) != 0;
}

std::vector<std::string> ReferenceTable::values(std::string_view field) {
    std::vector<std::string> out;
    const int index = table_.fieldIndex(field);
    if (index < 0) return out;
    for (uint32_t recno : table_.visibleRecords())
        out.push_back(table_.fieldText(index, table_.recordData(recno)));
    return out;
}

bool ReferenceTable::createFile(const std::string& path) {
    engine::Table maker;
    bool fieldsOk = maker.CreateNew(path, 2, static_cast<int>(layout_.fields.size())) != 0;
    for (const auto& f : layout_.fields)
        fieldsOk = fieldsOk && maker.CreateField(f.name, f.type, f.width, f.decimals) != 0;
    if (!fieldsOk) {
        note("error: Create failed");
        prompter_.message("Create failed", Prompter::Icon::Error);
        return false;
    }
    if (!maker.CreateExec()) {
        note("error: File New failed (" + maker.lastError() + ")");
        prompter_.message("File New failed", Prompter::Icon::Warning,
                          QString::fromUtf8(layout_.fileNewCaption));
        return false;
    }
    return true;
}

bool ReferenceTable::create() {
    if (!createFile(table_.path())) return false;
    note("created " + table_.fileName() + " with " + fieldCount(layout_.fields.size()));
    if (!openTable(true)) return false;
    if (table_.IndexTag(kDefaultTag, layout_.defaultKey, layout_.unique, false)) {
        note(std::string("index tag Default on ") + layout_.defaultKey + (layout_.unique ? ", unique" : ""));
    } else {
        note("error: Index Creation failed.");
        prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
    }
    table_.close();
    return true;
}

void ReferenceTable::ensureDefaultOrder() {
    if (setDefaultOrder()) return;
    table_.close();
    if (!openTable(true)) return;
    if (!table_.IndexTag(kDefaultTag, layout_.defaultKey, layout_.unique, false)) {
        note("error: Index Creation failed.");
        prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
        return;
    }
    note(std::string("index tag Default was missing: created on ") + layout_.defaultKey);
    if (layout_.reopenSharedAfterRepair) {
        table_.close();
        if (openTable(false)) setDefaultOrder();
    }
}

std::vector<std::string> ReferenceTable::openAtStart(const std::string& directory) {
    report_.clear();
    table_.close();
    table_.setDirectory(directory);
    table_.setFileName(layout_.fileName);
    if (engine::fileExists(table_.path())) {
        if (!openTable(true)) return report_;
        note("opened " + table_.fileName() + " (" + fieldCount(table_.fields().size()) + ", " +
             std::to_string(table_.RecCount()) + " records)");
        if (needsUpgrade()) {
            if (!upgrade(table_.directory())) {
                table_.close();
                return report_;
            }
        } else {
            removeUpgradeLeftovers(table_.directory());
        }
    } else if (!create()) {
        return report_;
    }
    if (!table_.isOpen() && !openTable(true)) return report_;
    ensureDefaultOrder();
    return report_;
}

bool ReferenceTable::rebuildFrom(const std::string& sourcePath, const std::string& scratchName,
                                 bool tagBeforeAppend) {
    const std::string target = table_.path();
    const std::string scratch = table_.directory() + scratchName;
    files::removeTableFiles(scratch);
    if (!createFile(scratch)) return false;
    long records = 0;
    {
        engine::Table built;
        built.setPath(scratch);
        built.setExclusive(true);
        try {
            built.open();
        } catch (const EngineError& e) {
            reportEngineError(e.what());
            files::removeTableFiles(scratch);
            return false;
        }
        auto makeTag = [&] {
            if (built.IndexTag(kDefaultTag, layout_.defaultKey, layout_.unique, false)) return;
            // The records still move; opening the table creates the tag again.
            note("error: Index Creation failed.");
            prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
        };
        if (tagBeforeAppend) makeTag();
        if (!built.AppendFrom(sourcePath, 2)) {
            reportEngineError(built.lastError());
            built.close();
            files::removeTableFiles(scratch);
            return false;
        }
        if (!tagBeforeAppend) makeTag();
        records = built.RecCount();
    }
    if (!files::flush(scratch)) {
        reportEngineError(scratch + ": cannot flush");
        files::removeTableFiles(scratch);
        return false;
    }
    step("new table built");
    // The index goes first: until the table itself is renamed the old records stay in force, and an
    // index that disagrees with them is rebuilt when the table is opened.
    std::string error;
    const std::string scratchIndex = files::indexFileOf(scratch);
    if (engine::fileExists(scratchIndex) &&
        !files::renameOver(scratchIndex, files::indexFileOf(target), error)) {
        reportEngineError(error);
        files::removeTableFiles(scratch);
        return false;
    }
    step("index moved");
    if (!files::renameOver(scratch, target, error)) {
        reportEngineError(error);
        files::removeTableFiles(scratch);
        return false;
    }
    files::flushDirectory(table_.directory());
    step("table replaced");
    note("rebuilt " + table_.fileName() + " with " + fieldCount(layout_.fields.size()) + ", " +
         std::to_string(records) + " records");
    return true;
}

bool ReferenceTable::pack() {
    if (!table_.isOpen()) return false;
    table_.Cancel();
    table_.close();
    if (!openTable(true)) {
        // Someone else holds the file: keep working on it shared, unpacked.
        if (openTable(false)) setDefaultOrder();
        return false;
    }
    setDefaultOrder();
    bool packed = table_.Pack() != 0;
    if (!packed) reportEngineError(table_.lastError());
    table_.close();
    if (!openTable(false)) return false;
    setDefaultOrder();
    return packed;
}

} // namespace qv::reftables
