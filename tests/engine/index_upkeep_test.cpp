// One record written updates the index file in place; the file then holds exactly what building
// the tags anew would, and other readers read it. An index file is trusted only while it names
// the table as it is.
#include "support/process.h"
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/cdx.h"
#include "engine/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>

using namespace qv::engine;
using namespace qv::test;

namespace {

std::vector<cdx::Tag> readIndex(const std::string& path) {
    auto bytes = readBytes(path);
    return cdx::read(bytes.data(), bytes.size(), [](const std::string& e) { return e == "NUM" ? 'N' : 'C'; });
}

uint64_t inodeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

std::string randomName(std::mt19937& rng, char first = 0) {
    std::string s(1, first ? first : char('A' + rng() % 26));
    for (size_t n = 1 + rng() % 9; s.size() < n;)
        s += char('a' + rng() % 26);
    return s;
}

void addTags(Table& t) {
    ASSERT_GT(t.IndexTag("NAME", "UPPER(NAME)", false, false), 0) << t.lastError();
    ASSERT_GT(t.IndexTag("NUMDOWN", "NUM", false, true), 0) << t.lastError();
}

} // namespace

TEST(IndexUpkeep, EntriesWrittenInPlaceEqualATagBuiltAnew) {
    TempDir dir;
    const std::string path = dir.file("KEPT.DBF"), cdxPath = dir.file("KEPT.CDX");
    createTable(path, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 6, 0}});
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        addTags(t);
    }
    const uint64_t inode = inodeOf(cdxPath);
    std::mt19937 rng(11);
    {
        // One record at a time, as the program and the command-line tool write: the root leaf
        // splits, then leaves and interior pages split under it.
        Table t;
        t.setPath(path);
        t.open();
        for (int i = 0; i < 1500; ++i) {
            t.Append();
            t.setString("NAME", randomName(rng));
            t.setInteger("NUM", long(rng() % 1000));
            ASSERT_TRUE(t.Post());
        }
        // Every name starting with A moves to the end of the order: leaves empty out and leave
        // the tree; others change number or are deleted and recalled.
        for (long r = 1; r <= t.RecCount(); ++r) {
            t.GoTo(r);
            if (t.getString("NAME")[0] == 'A') {
                t.Edit();
                t.setString("NAME", randomName(rng, 'Z'));
                ASSERT_TRUE(t.Post());
            } else if (r % 7 == 0) {
                t.Edit();
                t.setInteger("NUM", long(rng() % 1000));
                ASSERT_TRUE(t.Post());
            } else if (r % 11 == 0) {
                t.Delete();
                if (r % 22 == 0) {
                    t.GoTo(r);
                    t.Recall();
                }
            }
        }
        EXPECT_TRUE(t.faults().empty()) << t.faults()[0];
    }
    {
        // A batch that moves no key (deletions, as dbf-delete makes them) leaves the file as it
        // is, and it still names the table afterwards.
        Table t;
        t.setPath(path);
        t.open();
        {
            TableBatch batch(t);
            for (long r = 2; r <= 40; r += 3) {
                t.GoTo(r);
                t.Delete();
            }
        }
        t.close();
        PosixFile table;
        table.open(path, false);
        const auto stamp = cdx::stampFor(versionOf(table));
        const auto bytes = readBytes(cdxPath);
        EXPECT_TRUE(std::equal(stamp.begin(), stamp.end(), bytes.begin() + cdx::kStampOffset));
    }
    EXPECT_EQ(inodeOf(cdxPath), inode) << "the index file was written anew, not in place";

    // The same tags built from scratch on a copy of the table.
    std::filesystem::copy_file(path, dir.file("FRESH.DBF"));
    {
        Table fresh;
        fresh.setPath(dir.file("FRESH.DBF"));
        fresh.setExclusive(true);
        fresh.open();
        addTags(fresh);
    }
    const auto kept = readIndex(cdxPath), built = readIndex(dir.file("FRESH.CDX"));
    ASSERT_EQ(kept.size(), built.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i].name);
        EXPECT_EQ(kept[i].recnos.size(), 1500u);
        EXPECT_EQ(kept[i].recnos, built[i].recnos);
        EXPECT_EQ(kept[i].keys, built[i].keys);
    }

    // A table opened without trusting the file (its stamp cleared) finds it agrees.
    {
        auto bytes = readBytes(cdxPath);
        std::fill(bytes.begin() + cdx::kStampOffset, bytes.begin() + cdx::kStampOffset + cdx::kStampSize, 0);
        writeBytes(cdxPath, bytes);
        Table t;
        t.setPath(path);
        t.setReadOnly(true);
        t.open();
        ASSERT_EQ(t.SetOrder(t.TagArea("NAME")), 1);
        EXPECT_EQ(walk(t).size(), t.QueryRecCount());
        EXPECT_TRUE(t.faults().empty()) << t.faults()[0];
    }

    // Another xBase reader walks the tree the same way.
    if (::access("/usr/bin/index_dump", X_OK) != 0)
        GTEST_SKIP() << "index_dump (libdbd-xbase-perl) not installed";
    const ProcessResult dump = runProcess({"/usr/bin/index_dump", "--type=char", "--tag", "NAME", cdxPath});
    ASSERT_EQ(dump.code, 0) << dump.err;
    std::string expected;
    const cdx::Tag& name = kept[0].name == "NAME" ? kept[0] : kept[1];
    for (size_t i = 0; i < name.recnos.size(); ++i) {
        std::string key(reinterpret_cast<const char*>(name.keys.data() + i * name.keyLength), name.keyLength);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        expected += key + " " + std::to_string(name.recnos[i]) + "\n";
    }
    EXPECT_EQ(dump.out, expected);
}

// Whatever changed the table or its index file behind this program's back, the next open sees the
// index file no longer describes the table and builds the order from the records.
TEST(IndexUpkeep, AnIndexFileIsTrustedOnlyWhileItNamesTheTableAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::string& path)> change;
    };
    const std::string name = "T.DBF";
    const Case cases[] = {
        {"a record rewritten in place at once, the length unchanged",
         [](const TempDir&, const std::string& path) {
             auto bytes = readBytes(path);
             bytes[bytes[8] | (bytes[9] << 8)] = ' ';
             bytes[(bytes[8] | (bytes[9] << 8)) + 1] = 'Z';
             writeBytes(path, bytes);
         }},
        {"the table put back from an earlier copy with its time",
         [](const TempDir& dir, const std::string& path) {
             namespace fs = std::filesystem;
             fs::copy_file(dir.file("EARLIER.DBF"), dir.file("BACK.DBF"));
             fs::last_write_time(dir.file("BACK.DBF"), fs::last_write_time(dir.file("EARLIER.DBF")));
             fs::rename(dir.file("BACK.DBF"), path);
         }},
        {"the index file put back from an earlier copy",
         [](const TempDir& dir, const std::string&) {
             std::filesystem::copy_file(dir.file("EARLIER.CDX"), dir.file("T.CDX"),
                                        std::filesystem::copy_options::overwrite_existing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file(name);
        createTable(path, {{"NAME", 'C', 8, 0}});
        {
            Table t;
            t.setPath(path);
            t.setExclusive(true);
            t.open();
            appendRows(t, {{{"NAME", "b"}}, {{"NAME", "c"}}});
            ASSERT_GT(t.IndexTag("NAME", "NAME", false, false), 0);
        }
        std::filesystem::copy_file(path, dir.file("EARLIER.DBF"));
        std::filesystem::last_write_time(dir.file("EARLIER.DBF"), std::filesystem::last_write_time(path));
        std::filesystem::copy_file(dir.file("T.CDX"), dir.file("EARLIER.CDX"));
        {
            Table t;
            t.setPath(path);
            t.open();
            t.GoTo(2);
            t.Edit();
            t.setString("NAME", "a"); // order now 2, 1
            ASSERT_TRUE(t.Post());
        }
        c.change(dir, path);
        Table t;
        t.setPath(path);
        t.setReadOnly(true);
        t.open();
        ASSERT_EQ(t.SetOrder(t.TagArea("NAME")), 1);
        std::vector<std::pair<std::string, long>> byName;
        for (long r = 1; r <= t.RecCount(); ++r) {
            t.GoTo(r);
            byName.emplace_back(t.getString("NAME"), r);
        }
        std::sort(byName.begin(), byName.end());
        std::vector<long> expected;
        for (const auto& [n, r] : byName)
            expected.push_back(r);
        EXPECT_EQ(walk(t), expected);
        bool named = false;
        for (const auto& f : t.faults())
            named |= f.find("did not match") != std::string::npos;
        EXPECT_TRUE(named) << "the stale index file went unnoticed";
    }
}
