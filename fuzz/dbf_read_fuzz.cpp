// Opens arbitrary bytes as a table and reads everything a user could: every value, every order,
// a filter and the counts. Faults must come out as EngineError, never as a crash.
#include "engine/table.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
std::string scratchPath() {
    static const std::string path = [] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/qv-dbf-fuzz-" + std::to_string(::getpid()) + ".DBF";
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchPath();
    // The first byte picks whether an index file rides along: the rest splits between the two.
    if (size < 1) return 0;
    const bool withIndex = data[0] & 1;
    size_t dbfSize = size - 1;
    size_t cdxSize = 0;
    if (withIndex && size > 3) {
        dbfSize = (size - 1) / 2;
        cdxSize = size - 1 - dbfSize;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, dbfSize, f);
        std::fclose(f);
    }
    const std::string cdxPath = path.substr(0, path.size() - 4) + ".CDX";
    if (cdxSize) {
        if (FILE* f = std::fopen(cdxPath.c_str(), "wb")) {
            std::fwrite(data + 1 + dbfSize, 1, cdxSize, f);
            std::fclose(f);
        }
    } else {
        std::remove(cdxPath.c_str());
    }
    try {
        qv::engine::Table t;
        t.setPath(path);
        t.setReadOnly(true);
        t.open();
        t.SetDeleted(false);
        for (t.First(); !t.Eof(); t.Next())
            for (const auto& f : t.fields()) {
                (void)t.getString(f.name);
                (void)t.getFloat(f.name);
                (void)t.getDate(f.name);
            }
        for (const auto& tag : t.tags()) {
            t.SetOrder(t.TagArea(tag.name));
            for (t.Last(); !t.Bof(); t.Prior()) {
            }
        }
        if (!t.fields().empty()) t.Query(t.fields()[0].name + " = \"A\"");
        (void)t.QueryRecCount();
    } catch (const qv::engine::EngineError&) {
    }
    return 0;
}
