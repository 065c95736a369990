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

namespace {

// The tags of `path`'s index file, and those a copy of the table gets when its tags are built anew.
void expectSameAsBuiltAnew(const TempDir& dir, const std::string& path,
                           const std::vector<Table::TagInfo>& tags) {
    std::filesystem::copy_file(path, dir.file("FRESH.DBF"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir.file("FRESH.CDX"));
    {
        Table fresh;
        fresh.setPath(dir.file("FRESH.DBF"));
        fresh.setExclusive(true);
        fresh.open();
        for (const auto& tag : tags)
            ASSERT_GT(fresh.IndexTag(tag.name, tag.expression, tag.unique, tag.descending), 0)
                << fresh.lastError();
    }
    const auto kept = readIndex(dir.file("T.CDX")), built = readIndex(dir.file("FRESH.CDX"));
    ASSERT_EQ(kept.size(), built.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i].name);
        EXPECT_EQ(kept[i].recnos, built[i].recnos);
        EXPECT_EQ(kept[i].keys, built[i].keys);
    }
}

} // namespace

// A batch (dbf-append, tg-add, a mass change) and any change under a unique tag move entries in
// place; only a batch that changes more than a tenth of the records writes the file anew.
TEST(IndexUpkeep, BatchesAndUniqueTagsMoveEntriesInPlace) {
    TempDir dir;
    const std::string path = dir.file("T.DBF"), cdxPath = dir.file("T.CDX");
    createTable(path, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 6, 0}});
    std::vector<Table::TagInfo> tags;
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        TableBatch batch(t);
        for (int i = 0; i < 600; ++i)
            appendRows(t, {{{"NAME", "n" + std::to_string(i % 97)}, {"NUM", std::to_string(i % 13)}}});
    }
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        ASSERT_GT(t.IndexTag("NAME", "UPPER(NAME)", false, false), 0);
        ASSERT_GT(t.IndexTag("NUMS", "NUM", true, false), 0);
        ASSERT_GT(t.IndexTag("NAMESDOWN", "NAME", true, true), 0);
        tags = t.tags();
    }
    const uint64_t inode = inodeOf(cdxPath);
    struct Step {
        const char* what;
        std::function<void(Table&)> run;
    };
    const Step steps[] = {
        {"a batch of appends, new keys and held ones",
         [](Table& t) {
             TableBatch batch(t);
             for (int i = 0; i < 30; ++i)
                 appendRows(t,
                            {{{"NAME", "n" + std::to_string(90 + i)}, {"NUM", std::to_string(11 + i % 5)}}});
         }},
        {"the holder of a unique key gives it up: the next record with it holds it",
         [](Table& t) {
             t.GoTo(2); // first record of NUM 1 and of name n1
             t.Edit();
             t.setInteger("NUM", 500);
             t.setString("NAME", "zz");
             ASSERT_TRUE(t.Post());
         }},
        {"a record takes a key a later record holds, and the last record of a key gives it up",
         [](Table& t) {
             t.GoTo(1);
             t.Edit();
             t.setInteger("NUM", 15); // held by an appended record until now
             ASSERT_TRUE(t.Post());
             t.GoTo(2);
             t.Edit();
             t.setInteger("NUM", 501); // 500 was record 2's alone
             ASSERT_TRUE(t.Post());
         }},
        {"deletions and recalls, one at a time and in a batch",
         [](Table& t) {
             t.GoTo(5);
             t.Delete();
             TableBatch batch(t);
             for (long r = 7; r < 60; r += 9) {
                 t.GoTo(r);
                 t.Delete();
             }
             t.GoTo(5);
             t.Recall();
         }},
        {"a batch of changes that moves keys back and forth",
         [](Table& t) {
             TableBatch batch(t);
             for (long r = 3; r < 400; r += 7) {
                 t.GoTo(r);
                 t.Edit();
                 t.setInteger("NUM", (r * 31) % 17);
                 t.setString("NAME", "n" + std::to_string(r % 5));
                 ASSERT_TRUE(t.Post());
             }
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Table t;
        t.setPath(path);
        t.open();
        t.SetDeleted(false);
        s.run(t);
        EXPECT_TRUE(t.faults().empty()) << t.faults()[0];
        t.close();
        EXPECT_EQ(inodeOf(cdxPath), inode) << "the index file was written anew, not in place";
        expectSameAsBuiltAnew(dir, path, tags);
    }
    // More than a tenth of the records: the file is written anew, and right.
    {
        Table t;
        t.setPath(path);
        t.open();
        TableBatch batch(t);
        for (long r = 1; r <= 200; ++r) {
            t.GoTo(r);
            t.Edit();
            t.setInteger("NUM", r % 3);
            ASSERT_TRUE(t.Post());
        }
    }
    EXPECT_NE(inodeOf(cdxPath), inode);
    expectSameAsBuiltAnew(dir, path, tags);
}

// An ordered read takes the tag from the index file a few pages at a time: the same records in the
// same order as the tag read whole, stopping when asked, and finding its place again when another
// writer changes the file between two reads.
TEST(IndexUpkeep, AnOrderedWalkReadsTheIndexFileAsItGoes) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    createTable(path, {{"NAME", 'C', 40, 0}, {"NUM", 'N', 6, 0}});
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        std::mt19937 rng(5);
        TableBatch batch(t);
        for (int i = 0; i < 3000; ++i)
            appendRows(t, {{{"NAME", randomName(rng)}, {"NUM", std::to_string(rng() % 50)}}});
        for (long r = 10; r <= 3000; r += 10) {
            t.GoTo(r);
            t.Delete();
        }
    }
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        ASSERT_GT(t.IndexTag("NAME", "UPPER(NAME)", false, false), 0);
        ASSERT_GT(t.IndexTag("NUMDOWN", "NUM", false, true), 0);
    }
    for (const char* tag : {"NAME", "NUMDOWN"}) {
        for (const char* filter : {"", "NUM < 20"}) {
            SCOPED_TRACE(std::string(tag) + " " + filter);
            Table whole;
            whole.setPath(path);
            whole.setReadOnly(true);
            whole.open();
            whole.SetOrder(whole.TagArea(tag));
            whole.Query(filter);
            const std::vector<long> expected = walk(whole); // First/Next read the tag into memory
            Table t;
            t.setPath(path);
            t.setReadOnly(true);
            t.open();
            t.SetOrder(t.TagArea(tag));
            t.Query(filter);
            std::vector<long> seen;
            t.forEachVisible([&](long r) {
                seen.push_back(r);
                return true;
            });
            EXPECT_EQ(seen, expected);
            seen.clear();
            t.forEachVisible([&](long r) {
                seen.push_back(r);
                return seen.size() < 10;
            });
            EXPECT_EQ(seen, std::vector<long>(expected.begin(), expected.begin() + 10));
        }
    }
    // Another writer between two reads: every record visited once, in the tag's order, and the
    // records of before all among them.
    Table writer;
    writer.setPath(path);
    writer.open();
    Table t;
    t.setPath(path);
    t.setReadOnly(true);
    t.open();
    t.SetOrder(t.TagArea("NAME"));
    std::vector<std::pair<std::string, long>> seen;
    long visits = 0;
    t.forEachVisible([&](long r) {
        t.GoTo(r);
        seen.emplace_back(t.getString("NAME"), r);
        if (++visits % 500 == 0) {
            appendRows(writer,
                       {{{"NAME", "Aaa early"}}, {{"NAME", "Zzz late"}}, {{"NAME", t.getString("NAME")}}});
            writer.GoTo(visits); // a record ahead of the walk moves behind it
            writer.Edit();
            writer.setString("NAME", "AAAA");
            writer.Post();
        }
        return true;
    });
    std::vector<std::pair<std::string, long>> sorted = seen;
    for (auto& [name, r] : sorted)
        for (auto& ch : name)
            ch = char(std::toupper(ch));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    std::vector<long> recnos;
    for (const auto& e : seen)
        recnos.push_back(e.second);
    std::sort(recnos.begin(), recnos.end());
    EXPECT_EQ(std::adjacent_find(recnos.begin(), recnos.end()), recnos.end()) << "a record visited twice";
    EXPECT_GE(recnos.size(), 2700u - 6);
}
