// The table beside programs that take no xBase locks and processes that die: a file shortened
// while it is read, temporaries of killed writers, copies of a table with its index.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/cdx.h"
#include "engine/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::engine;
using namespace qv::test;

namespace {

void fill(const std::string& path, int records) {
    createTable(path, {{"NAME", 'C', 40, 0}, {"NUM", 'N', 8, 0}});
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    ASSERT_GT(t.IndexTag("NAME", "UPPER(NAME)", false, false), 0) << t.lastError();
    TableBatch batch(t);
    for (int i = 0; i < records; ++i) {
        t.Append();
        t.setString("NAME", "name " + std::to_string((i * 7919) % records));
        t.setInteger("NUM", i);
        ASSERT_TRUE(t.Post());
    }
}

} // namespace

// Every read of the records, the engine's own and a caller's through recordData(), learns that the
// file lost its end while it was mapped, instead of a SIGBUS ending the process.
TEST(OtherPrograms, ATableShortenedWhileReadIsAnErrorNamingIt) {
    TempDir dir;
    const std::string path = dir.file("BIG.DBF");
    fill(path, 3000); // 144 KB of records: pages beyond the first are read later
    const std::function<void(Table&)> reads[] = {
        [](Table& t) { t.QueryRecCount(); },
        [](Table& t) { t.visibleRecords(); },
        [](Table& t) { t.Locate("NUM = 999999", false); },
        [](Table& t) {
            t.SetOrder(t.TagArea("NAME"));
            for (t.First(); !t.Eof(); t.Next()) {
            }
        },
        [](Table& t) { t.CopyFile(t.directory() + "COPY.DBF") || (throw EngineError(t.lastError()), 0); },
        [](Table& t) {
            for (long r = 1; r <= t.RecCount(); ++r)
                [[maybe_unused]] volatile uint8_t first = t.recordData(r)[0];
            t.checkShortened();
        },
    };
    for (size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        std::filesystem::copy_file(path, dir.file("T.DBF"),
                                   std::filesystem::copy_options::overwrite_existing);
        Table t;
        t.setPath(dir.file("T.DBF"));
        t.setReadOnly(true);
        t.open();
        ASSERT_EQ(::truncate(dir.file("T.DBF").c_str(), 8192), 0); // as `truncate` or `cp` of a smaller table
        try {
            reads[i](t);
            ADD_FAILURE() << "the shortened file went unnoticed";
        } catch (const EngineError& e) {
            EXPECT_EQ(std::string(e.what()), "T.DBF was shortened by another program while being read");
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("COPY.DBF"))) << "a copy of zeros was written";
    }
    // A SIGBUS that is not a table's still ends the process as it would.
    EXPECT_EXIT(::raise(SIGBUS), ::testing::KilledBySignal(SIGBUS), "");
}

// A writer killed in the middle of a pack or an index rebuild leaves a temporary as large as the
// file. The next writable open removes it and says so once; a temporary some live writer holds,
// and files that only look like ours, stay.
TEST(OtherPrograms, TemporariesOfKilledWritersGoAtTheNextWritableOpen) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    fill(path, 10);
    // A live writer in another process: its replacement holds the lock on itself.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        AtomicReplacement live(path);
        live.file().writeAt(0, "live", 4);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(release[0], &c, 1) < 0) _exit(3);
        _exit(0); // killed in effect: the destructor never runs
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    writeBytes(dir.file(".T.DBF.k3Xq9z"), std::vector<uint8_t>(20000, 'x')); // left by a killed pack
    writeBytes(dir.file(".T.CDX.p0Lw2a"), {'y'});                            // a killed index rebuild
    writeBytes(dir.file(".T.DBF.bak"), {'z'});                               // not ours: other patterns
    writeBytes(dir.file(".T.DBF.ab-12c"), {'z'});
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(leftovers().size(), 5u);
    {
        Table readOnly;
        readOnly.setPath(path);
        readOnly.setReadOnly(true);
        testing::internal::CaptureStderr();
        readOnly.open();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(leftovers().size(), 5u) << "a read-only open changes nothing";
    }
    Table t;
    t.setPath(path);
    testing::internal::CaptureStderr();
    t.open();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "T.DBF: removed 2 temporary files left by an interrupted write: .T.DBF.k3Xq9z (19 KB), "
              ".T.CDX.p0Lw2a (1 bytes)\n");
    const auto kept = leftovers();
    ASSERT_EQ(kept.size(), 3u);
    // The live writer's temporary has a random name: it may sort anywhere among the others.
    std::vector<std::string> others;
    for (const auto& name : kept)
        if (name != ".T.DBF.ab-12c" && name != ".T.DBF.bak") others.push_back(name);
    ASSERT_EQ(others.size(), 1u) << "not ours: kept";
    EXPECT_EQ(others[0].substr(0, 7), ".T.DBF.");
    t.close();
    // Once its writer is gone, the live one's temporary is a leftover too.
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    int status = 0;
    ::waitpid(writer, &status, 0);
    testing::internal::CaptureStderr();
    t.open();
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("removed a temporary file left by an interrupted write"),
        std::string::npos);
    EXPECT_EQ(leftovers().size(), 2u);
}

namespace {

bool mentions(const std::vector<std::string>& faults, const std::string& what) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const auto& f) { return f.find(what) != std::string::npos; });
}

// cp -p: the bytes, the size and the time, under a new identity.
void copyWithTime(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    struct stat st {};
    ::stat(from.c_str(), &st);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

} // namespace

// A table copied with its index (a backup put back, a folder copied with cp -p) differs from the
// stamp only by its identity: a few records where the tags put them are check enough, and a
// writable open restamps it. An index that lost records fails the check and is rebuilt.
TEST(OtherPrograms, ACopiedTableAndIndexAreTrustedAfterACheapCheck) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    fill(path, 500);
    std::filesystem::create_directory(dir.file("copy"));
    const std::string copy = dir.file("copy/T.DBF"), copyIndex = dir.file("copy/T.CDX");
    copyWithTime(path, copy);
    copyWithTime(dir.file("T.CDX"), copyIndex);
    {
        Table t;
        t.setPath(copy);
        t.setReadOnly(true);
        t.open();
        ASSERT_EQ(t.SetOrder(t.TagArea("NAME")), 1);
        EXPECT_EQ(walk(t).size(), 500u);
        EXPECT_TRUE(t.faults().empty()) << t.faults()[0];
    }
    const auto untouched = readBytes(copyIndex);
    {
        Table t;
        t.setPath(copy);
        t.open();
        t.tags();
    }
    PosixFile table;
    table.open(copy, false);
    const auto stamp = cdx::stampFor(versionOf(table));
    const auto bytes = readBytes(copyIndex);
    EXPECT_TRUE(std::equal(stamp.begin(), stamp.end(), bytes.begin() + cdx::kStampOffset)) << "restamped";
    EXPECT_TRUE(std::equal(bytes.begin() + cdx::kStampOffset + cdx::kStampSize, bytes.end(),
                           untouched.begin() + cdx::kStampOffset + cdx::kStampSize));

    // The index of 500 records beside a table of 501, with a stamp that names the larger table:
    // what an index restored from an older backup beside a newer table could look like.
    const auto older = readBytes(dir.file("T.CDX"));
    {
        Table t;
        t.setPath(path);
        t.open();
        appendRows(t, {{{"NAME", "aaa newest"}, {"NUM", "1"}}});
    }
    copyWithTime(path, copy);
    auto mixed = older;
    const auto newer = readBytes(dir.file("T.CDX"));
    std::copy(newer.begin() + cdx::kStampOffset, newer.begin() + cdx::kStampOffset + cdx::kStampSize,
              mixed.begin() + cdx::kStampOffset);
    writeBytes(copyIndex, mixed);
    Table t;
    t.setPath(copy);
    t.setReadOnly(true);
    t.open();
    ASSERT_EQ(t.SetOrder(t.TagArea("NAME")), 1);
    EXPECT_EQ(walk(t).size(), 501u);
    EXPECT_TRUE(mentions(t.faults(), "index did not match the table")) << "the check let it through";
}
