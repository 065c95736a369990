// The table engine end to end: files it writes, records, order, filters, tags and safety.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace qv::engine;
using namespace qv::test;

namespace {

// The order of the members matters: path is built from dir, and t, declared last, is destroyed
// before the directory it works in. SetUp creates the file but leaves the table closed, so each
// test picks its own mode and opens it.
struct TalkgroupTable : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("QVFILE1.DBF");
    Table t;

    void SetUp() override {
        createTable(path, talkgroupFields());
        t.setPath(path);
    }
    // The mode is set between close and open because it takes effect when the file is opened.
    // Building a tag and packing need this mode; the tests then go back to openShared() to see
    // what a fresh open finds on disk.
    void openExclusive() {
        t.close();
        t.setExclusive(true);
        t.open();
    }
    void openShared() {
        t.close();
        t.setExclusive(false);
        t.open();
    }
    // Reads one field along the current order, filter and deletion setting, so the result shows
    // what a user of the table would see. It leaves the table at the end of file.
    std::vector<std::string> column(const char* field) {
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back(t.getString(field));
        return out;
    }
};

} // namespace

TEST_F(TalkgroupTable, NewFileIsFoxProKindWithCodePageAndEndMarker) {
    auto bytes = readBytes(path);
    // Fatal, because the lines below index into the bytes. 32 + 17 * 32 + 2 is 578: the header
    // with its terminator, then the end marker.
    ASSERT_GE(bytes.size(), 32u + 17 * 32 + 2);
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[29], 0x03) << "Windows-1252 code page mark";
    EXPECT_EQ(bytes[28], 0x00) << "no tags yet";
    // The length is stored low byte first: 577 is 0x41 in byte 8 and 0x02 in byte 9.
    const size_t headerLength = bytes[8] | (bytes[9] << 8);
    EXPECT_EQ(headerLength, 32u + 17 * 32 + 1);
    EXPECT_EQ(bytes[headerLength - 1], 0x0D);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(bytes.size(), headerLength + 1);
    t.open();
    EXPECT_TRUE(t.faults().empty());
    ASSERT_EQ(t.fields().size(), 17u);
    EXPECT_EQ(t.fields()[2].name, "CH_NAME");
    EXPECT_EQ(t.fields()[12].type, 'N');
    EXPECT_EQ(t.fields()[12].decimals, 5);
}

TEST_F(TalkgroupTable, FieldsReadAndSetByType) {
    t.open();
    t.Append();
    t.setString("System", "Metro");
    // The blank after \xE9 also ends the hex escape; a hex digit there would be taken into it.
    t.setString("CH_Name", "Caf\xE9 Ops");
    t.setInteger("Channel", 42);
    t.setFloat("CustomNum", 2.5);
    t.setBool("Lockout", true);
    t.setDate("Date", {2024, 2, 29});
    ASSERT_TRUE(t.Post());
    // Closing and opening again makes the checks below read what reached the file, not the edit
    // buffer.
    t.close();
    t.open();
    t.First();
    EXPECT_EQ(t.getString("SYSTEM"), "Metro") << "no trailing blanks, names in any case";
    EXPECT_EQ(t.getString("CH_Name"), "Caf\xE9 Ops") << "1252 bytes kept as they are";
    EXPECT_EQ(t.getInteger("Channel"), 42);
    EXPECT_EQ(t.getString("Channel"), "42");
    // The field has five decimals, so 2.5 is stored and read back as text with all five.
    EXPECT_EQ(t.getString("CustomNum"), "2.50000");
    EXPECT_DOUBLE_EQ(t.getFloat("CustomNum"), 2.5);
    EXPECT_TRUE(t.getBool("Lockout"));
    EXPECT_FALSE(t.getBool("CustomLog")) << "blank logical reads false";
    EXPECT_EQ(t.getString("CustomLog"), "");
    EXPECT_EQ(t.getDate("Date"), (Date{2024, 2, 29}));
    EXPECT_EQ(t.getString("Date"), "02/29/2024");
    EXPECT_TRUE(t.isEmpty("Notes"));

    // Numbers, dates and unknown field names that cannot be stored throw, while text that is too
    // long is cut. The throws leave the record in edit mode, which is why setString on System
    // still works after them.
    t.Edit();
    EXPECT_THROW(t.setString("Channel", "abc"), EngineError);
    EXPECT_THROW(t.setInteger("Channel", 123456), EngineError) << "does not fit N 5";
    // The year matters: 29 February 2024 was accepted above, so this checks the day against the
    // month and not just a range up to 31.
    EXPECT_THROW(t.setString("Date", "02/30/2024"), EngineError);
    EXPECT_THROW(t.setString("Nope", "x"), EngineError);
    t.setString("System", std::string(30, 'x'));
    EXPECT_EQ(t.getString("System"), std::string(20, 'x')) << "text cut at the field width";
    t.Cancel();
    EXPECT_EQ(t.getString("System"), "Metro");
    EXPECT_THROW(t.setString("System", "y"), EngineError) << "not in edit mode";
}

TEST_F(TalkgroupTable, EventsRunInOrderAndBeforePostCanRefuse) {
    t.open();
    std::vector<std::string> log;
    bool allow = false;
    t.beforeInsert = [&](Table&) {
        log.push_back("beforeInsert");
        return true;
    };
    t.afterInsert = [&](Table& x) {
        log.push_back("afterInsert");
        // Setting a field here works because the new record is already in insert mode when
        // afterInsert runs. The value must survive the refused post and be there after the
        // accepted one.
        x.setBool("Record", false);
    };
    t.beforePost = [&](Table&) {
        log.push_back("beforePost");
        return allow;
    };
    t.afterPost = [&](Table&) { log.push_back("afterPost"); };
    t.afterDelete = [&](Table&) { log.push_back("afterDelete"); };
    t.Append();
    t.setString("System", "A");
    EXPECT_FALSE(t.Post());
    EXPECT_EQ(t.state(), Table::State::Insert) << "refused post stays in insert mode";
    // An appended record is not counted until its post succeeds.
    EXPECT_EQ(t.RecCount(), 0);
    allow = true;
    EXPECT_TRUE(t.Post());
    EXPECT_EQ(t.RecCount(), 1);
    EXPECT_EQ(t.getString("Record"), "F");
    t.Delete();
    // beforePost appears twice, once for the refused post and once for the accepted one, while
    // afterPost follows just the second.
    EXPECT_EQ(log, (std::vector<std::string>{"beforeInsert", "afterInsert", "beforePost", "beforePost",
                                             "afterPost", "afterDelete"}));
}

TEST_F(TalkgroupTable, DefaultTagSortsBySystemThenTalkgroupAndPersistsInIndexFile) {
    t.open();
    // Full field widths: "AB"+"1" must not sort between "A"+"9" and "A"+"Z".
    appendRows(t, {{{"System", "b"}, {"TalkgroupS", "1"}},
                   {{"System", "A"}, {"TalkgroupS", "9"}},
                   {{"System", "AB"}, {"TalkgroupS", "1"}},
                   {{"System", "a"}, {"TalkgroupS", "Z"}},
                   {{"System", "A"}, {"TalkgroupS", "10"}}});
    openExclusive();
    ASSERT_EQ(t.IndexTag("Default", "UPPER(System)+UPPER(TalkgroupS)", false, false), 1) << t.lastError();
    // The keys are compared as text, so within system A the talkgroup "10" comes before "9", and
    // "a" with "Z" falls in the same group through UPPER. IndexTag also makes the new tag the
    // current order, as no SetOrder comes before this walk.
    EXPECT_EQ(walk(t), (std::vector<long>{5, 2, 4, 3, 1}));
    EXPECT_EQ(walkBack(t), (std::vector<long>{1, 3, 4, 2, 5}));
    openShared();
    EXPECT_EQ(readBytes(path)[28], 0x01) << "structural index flag";
    ASSERT_EQ(t.TagArea("default"), 1);
    EXPECT_EQ(t.SetOrder(1), 1);
    EXPECT_EQ(walk(t), (std::vector<long>{5, 2, 4, 3, 1}));
    EXPECT_TRUE(t.faults().empty()) << t.faults()[0];
    // An edit moves the record in the order, and the index file follows at once.
    ASSERT_TRUE(t.GoTo(1));
    t.Edit();
    // "0" sorts before the letters, so record 1 moves from the last place to the first.
    t.setString("System", "0");
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(walk(t), (std::vector<long>{1, 5, 2, 4, 3}));
    // A second table opens while the first is still open, so it sees the index as the post left
    // it. An empty fault list means it did not have to rebuild the tag to get the right order.
    Table other;
    other.setPath(path);
    other.open();
    other.SetOrder(other.TagArea("DEFAULT"));
    EXPECT_EQ(walk(other), (std::vector<long>{1, 5, 2, 4, 3}));
    EXPECT_TRUE(other.faults().empty()) << "index file was current";
    t.IndexClose();
    // Without an index the walk falls back to record number order.
    EXPECT_EQ(walk(t), (std::vector<long>{1, 2, 3, 4, 5}));
}

TEST_F(TalkgroupTable, UniqueTagHoldsFirstOfEqualKeysAndDescendingWalksBackwards) {
    t.open();
    appendRows(t, {{{"User", "Fire"}}, {{"User", "police"}}, {{"User", "FIRE"}}, {{"User", "Ems"}}});
    openExclusive();
    ASSERT_GT(t.IndexTag("Users", "UPPER(User)", true, false), 0);
    // The keys are FIRE, POLICE, FIRE and EMS. Record 3 repeats the key of record 1 and is left
    // out of the unique tag, so it is also missing from the count below.
    EXPECT_EQ(walk(t), (std::vector<long>{4, 1, 2}));
    EXPECT_EQ(t.QueryRecCount(), 3);
    ASSERT_GT(t.IndexTag("Down", "UPPER(User)", false, true), 0);
    // Descending is the exact reverse of the ascending walk 4, 1, 3, 2, so the equal keys of
    // records 1 and 3 change places too.
    EXPECT_EQ(walk(t), (std::vector<long>{2, 3, 1, 4}));
    EXPECT_EQ(walkBack(t), (std::vector<long>{4, 1, 3, 2}));
    openShared();
    auto tags = t.tags();
    ASSERT_EQ(tags.size(), 2u);
    // DOWN is listed first although it was built second; do not take a tag's place in the list
    // from the order of the IndexTag calls.
    EXPECT_EQ(tags[0].name, "DOWN");
    EXPECT_TRUE(tags[0].descending);
    EXPECT_TRUE(tags[1].unique);
    t.SetOrder(t.TagArea("Users"));
    EXPECT_EQ(walk(t), (std::vector<long>{4, 1, 2}));
    EXPECT_TRUE(t.faults().empty());
}

TEST_F(TalkgroupTable, QueryFiltersAndRefusesBadExpressionsKeepingTheFilter) {
    t.open();
    appendRows(t, {{{"System", "Metro"}, {"User", "Fire"}},
                   {{"System", "Metro"}, {"User", ""}},
                   {{"System", "County"}, {"User", ""}},
                   {{"System", "Metropolis"}, {"User", ""}}});
    // An empty right operand has length zero and so matches any text: record 1 passes USER=""
    // although its user is "Fire". Record 4 passes because "Metropolis" begins with "Metro".
    ASSERT_TRUE(t.Query("SYSTEM=\"Metro\" AND USER=\"\""));
    EXPECT_EQ(walk(t), (std::vector<long>{1, 2, 4})) << "text = compares over the right operand's length";
    EXPECT_EQ(t.QueryRecCount(), 3);
    // Each entry fails in its own way: a missing operand, an unknown field, a result that is text
    // and not a condition, an unfinished sum and an open quote. The earlier filter must survive
    // them, both its text and its effect.
    for (const char* bad : {"SYSTEM=", "Nofield=\"x\"", "UPPER(System)", "Channel + ", "\"unterminated"}) {
        EXPECT_FALSE(t.Query(bad)) << bad;
        EXPECT_EQ(t.lastError(), "Invalid Query Expression");
        EXPECT_EQ(t.queryExpression(), "SYSTEM=\"Metro\" AND USER=\"\"");
        EXPECT_EQ(t.QueryRecCount(), 3);
    }
    // Record 4 contains "opol", and record 3 is the one whose system does not begin with M. The
    // .NOT. covers the whole comparison, not just the field after it.
    ASSERT_TRUE(t.Query("\"opol\" $ System .OR. .NOT. System = \"M\""));
    EXPECT_EQ(walk(t), (std::vector<long>{3, 4}));
    // An empty expression is valid and removes the filter.
    ASSERT_TRUE(t.Query(""));
    EXPECT_EQ(t.QueryRecCount(), 4);
}

TEST_F(TalkgroupTable, DeletedRecordsHiddenCountedAndPacked) {
    t.open();
    appendRows(t, {{{"System", "A"}}, {{"System", "B"}}, {{"System", "C"}}});
    t.GoTo(2);
    t.Delete();
    EXPECT_EQ(t.RecNo(), 3) << "moves to the next visible record";
    // RecCount counts the records in the file, deleted ones included; QueryRecCount counts the
    // visible ones.
    EXPECT_EQ(t.RecCount(), 3);
    EXPECT_EQ(t.QueryRecCount(), 2);
    EXPECT_EQ(walk(t), (std::vector<long>{1, 3}));
    t.SetDeleted(false);
    EXPECT_EQ(t.QueryRecCount(), 3);
    t.GoTo(2);
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.Pack(), 0) << "pack needs exclusive use";
    openExclusive();
    ASSERT_GT(t.IndexTag("Default", "UPPER(System)", false, false), 0);
    // The tag is built before the pack so that the pack has an index to keep in step: C moves from
    // record 3 to record 2, and an entry still pointing at 3 would be wrong.
    ASSERT_EQ(t.Pack(), 1) << t.lastError();
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(column("System"), (std::vector<std::string>{"A", "C"}));
    openShared();
    // The order now comes from the index file after a fresh open, and the empty fault list below
    // shows that it agrees with the packed table.
    t.SetOrder(t.TagArea("Default"));
    EXPECT_EQ(column("System"), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(t.faults().empty());
}

TEST_F(TalkgroupTable, LocateFindsInOrderAndContinuesAfterCurrent) {
    t.open();
    appendRows(t, {{{"Service", "city police"}}, {{"Service", "fire"}}, {{"Service", "county police"}}});
    EXPECT_EQ(t.Locate("\"police\" $ Service", false), 1);
    // Continuing starts after the current record, so record 1 is not found again. The result is
    // the record number on a match, zero or less on none, and negative for a bad expression.
    EXPECT_EQ(t.Locate("\"police\" $ Service", true), 3);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_LE(t.Locate("\"police\" $ Service", true), 0);
    EXPECT_EQ(t.RecNo(), 3) << "no match leaves the record where it was";
    EXPECT_LT(t.Locate("Service $", false), 0);
    // LocateField ignores case and compares the whole value, so "FIRE" finds "fire" but "fir" does
    // not. It also finds a record before the current one, here 2 from 3.
    EXPECT_TRUE(t.LocateField("service", "FIRE"));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_FALSE(t.LocateField("Service", "fir"));
}

// The tables share one process, so the exclusion has to work between two opens of the same process
// as well as between programs.
TEST_F(TalkgroupTable, ExclusiveOpenReallyExcludes) {
    t.setExclusive(true);
    t.open();
    Table second;
    second.setPath(path);
    EXPECT_THROW(second.open(), EngineError) << "shared open of an exclusive table";
    second.setExclusive(true);
    EXPECT_THROW(second.open(), EngineError);
    // Reopening shared gives up the exclusive hold, and from here the shared opens of t and second
    // are what keeps the third one out.
    openShared();
    second.setExclusive(false);
    EXPECT_NO_THROW(second.open()) << "two shared opens";
    Table third;
    third.setPath(path);
    third.setExclusive(true);
    EXPECT_THROW(third.open(), EngineError) << "exclusive while shared elsewhere";
    EXPECT_EQ(t.IndexTag("Default", "System", false, false), 0) << "IndexTag needs exclusive use";
}

TEST_F(TalkgroupTable, AppendFromMatchesFieldsByNameAndCopiesKeepEverything) {
    std::string oldPath = dir.file("OLD.DBF");
    // The source differs on purpose: other field order, a narrower Channel, a field the target
    // lacks, and none of the target's remaining fields. Matching by position would put the
    // talkgroup into System.
    createTable(oldPath, {{"Talkgroup", 'C', 11, 0},
                          {"System", 'C', 20, 0},
                          {"CH_Name", 'C', 10, 0},
                          {"Channel", 'N', 3, 0},
                          {"Extra", 'C', 5, 0}});
    {
        Table old;
        old.setPath(oldPath);
        old.open();
        appendRows(old,
                   {{{"System", "S1"}, {"Talkgroup", "100"}, {"CH_Name", "Ten chars!"}, {"Channel", "7"}},
                    {{"System", "S2"}, {"Talkgroup", "200"}, {"Extra", "x"}}});
        // Record 2 is deleted in the source to see whether its mark is carried over.
        old.GoTo(2);
        old.Delete();
    }
    t.open();
    ASSERT_EQ(t.AppendFrom(oldPath, 2), 1) << t.lastError();
    EXPECT_EQ(t.RecCount(), 2);
    t.SetDeleted(false);
    t.GoTo(1);
    EXPECT_EQ(t.getString("System"), "S1");
    EXPECT_EQ(t.getString("Talkgroup"), "100");
    EXPECT_EQ(t.getString("CH_Name"), "Ten chars!");
    EXPECT_EQ(t.getInteger("Channel"), 7);
    // A target field with no counterpart in the source stays blank.
    EXPECT_TRUE(t.isEmpty("BeepAlert"));
    t.GoTo(2);
    EXPECT_TRUE(t.Deleted()) << "deletion marks come along";

    openExclusive();
    ASSERT_GT(t.IndexTag("Default", "UPPER(System)+UPPER(TalkgroupS)", false, false), 0);
    std::vector<int> progress;
    t.SetGaugeHook([&](int p) { progress.push_back(p); });
    std::string copyPath = dir.file("COPY.DBF");
    ASSERT_EQ(t.CopyFile(copyPath), 1) << t.lastError();
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(t.CopyFile(path), 0) << "not onto itself";
    Table copy;
    copy.setPath(copyPath);
    copy.open();
    EXPECT_EQ(copy.RecCount(), 2);
    // The copy has its own index, and its empty fault list shows that this index matches the
    // copied table.
    EXPECT_GT(copy.TagArea("Default"), 0);
    EXPECT_TRUE(copy.faults().empty());

    ASSERT_TRUE(t.Query("System = \"S1\""));
    std::string csv = dir.file("OUT.TXT");
    ASSERT_EQ(t.CopyFileText(csv, 21), 1);
    auto text = readBytes(csv);
    std::string line(text.begin(), text.end());
    // One line for the single record that passes the filter, with 17 values in field order. Text
    // is quoted and trimmed, a blank logical is written as F, and a blank number such as the
    // thirteenth field leaves nothing between the commas.
    EXPECT_EQ(line, "\"S1\",\"100\",\"Ten chars!\",\"\",\"\",\"\",\"\",\"\",7,F,,\"\",,F,\"\",F,F\r\n");
}

TEST_F(TalkgroupTable, BatchWritesTheIndexFileOnceAtTheEnd) {
    t.setExclusive(true);
    t.open();
    ASSERT_GT(t.IndexTag("Default", "UPPER(System)", false, false), 0);
    const auto cdxPath = dir.file("QVFILE1.CDX");
    auto before = std::filesystem::last_write_time(cdxPath);
    // Removing the index file turns its existence into the probe: if it appears during the loop, a
    // post wrote it.
    std::filesystem::remove(cdxPath);
    {
        // The inner block matters: the index file is written when the batch is destroyed at its
        // closing brace, before the check below.
        TableBatch batch(t);
        for (int i = 0; i < 50; ++i) {
            t.Append();
            // The values run from 50 down to 1, so the record that must come first in the tag is
            // the last one appended.
            t.setString("System", std::to_string(50 - i));
            t.Post();
            EXPECT_FALSE(std::filesystem::exists(cdxPath)) << "no index write inside the batch";
        }
    }
    (void)before;
    ASSERT_TRUE(std::filesystem::exists(cdxPath));
    openShared();
    t.SetOrder(t.TagArea("Default"));
    EXPECT_TRUE(t.faults().empty());
    t.First();
    EXPECT_EQ(t.getString("System"), "1");
}

TEST_F(TalkgroupTable, MissingCorruptOrStaleIndexFileIsRebuiltFromTheTable) {
    t.setExclusive(true);
    t.open();
    appendRows(t, {{{"System", "B"}}, {{"System", "A"}}});
    ASSERT_GT(t.IndexTag("Default", "UPPER(System)", false, false), 0);
    t.close();
    const auto cdxPath = dir.file("QVFILE1.CDX");
    const auto good = readBytes(cdxPath);

    // Stale: a record changed behind the index's back (another program without index support).
    auto dbf = readBytes(path);
    const size_t headerLength = dbf[8] | (dbf[9] << 8);
    // Byte 0 of a record is the deletion flag, so this is the first letter of record 1's first
    // field, System: "B" becomes "Z".
    dbf[headerLength + 1] = 'Z';
    writeBytes(path, dbf);
    t.setExclusive(false);
    t.open();
    t.SetOrder(t.TagArea("Default"));
    EXPECT_EQ(walk(t), (std::vector<long>{2, 1}));
    // Records 2, 1 are in order with "B" as well as with "Z", so the fault, and not the walk,
    // shows that the change was noticed.
    EXPECT_FALSE(t.faults().empty());
    t.close();
    EXPECT_NE(readBytes(cdxPath), good) << "rewritten to agree with the table";
    // The second open finds no fault because the first one put the index right, even though it was
    // a shared open.
    t.open();
    t.SetOrder(t.TagArea("Default"));
    EXPECT_TRUE(t.faults().empty());
    t.close();

    // Truncated index file: the table still opens and reads, and the fault is named.
    auto cdx = readBytes(cdxPath);
    cdx.resize(700);
    writeBytes(cdxPath, cdx);
    t.open();
    EXPECT_EQ(t.RecCount(), 2);
    // The tag is asked for before the faults are read, so that the index has been needed by then.
    t.TagArea("Default");
    EXPECT_FALSE(t.faults().empty());
}

// A filter on the leading field of a tag's key reads only that stretch of the tag and its records:
// counts, walks and visits must give what reading every record gives, with deleted records shown
// or hidden, from the index file, from a tag built in memory, and when another program changed a
// record behind the index's back (the index then cannot tell).
TEST_F(TalkgroupTable, FiltersATagAnswersGiveWhatReadingEveryRecordGives) {
    // The names overlap on purpose: three begin with METRO in different cases and two with HARBOR,
    // so a stretch of the tag that is one key too short or too long changes a result.
    const char* systems[] = {"Metro",       "METRO P25", "metro north", "Mesa",  "County", "Harbor",
                             "Harbor City", "Ashland",   "Bay",         "Cedar", "Delta",  "Elm",
                             "Fir",         "Glen",      "Hill",        "Iron"};
    t.setExclusive(true);
    t.open();
    ASSERT_GT(t.IndexTag("Default", "UPPER(System)+UPPER(TalkgroupS)", false, false), 0);
    // This unique tag has the same leading key but holds one record per system. Answering a filter
    // from it would lose the other 99 records of that system.
    ASSERT_GT(t.IndexTag("ONEEACH", "UPPER(System)", true, false), 0);
    {
        TableBatch batch(t);
        for (int i = 0; i < 1600; ++i) {
            t.Append();
            // 7 and 16 have no common factor, so every 16 rows use each system once and the 1600
            // rows give each system 100 records, scattered through the file.
            t.setString("System", systems[(i * 7) % 16]);
            t.setString("TalkgroupS", std::to_string(i % 97));
            t.setInteger("Channel", i % 10);
            ASSERT_TRUE(t.Post());
            if (i % 11 == 0) t.Delete();
        }
    }
    t.close();
    const std::string plainPath = dir.file("PLAIN.DBF"); // the same records with no index to answer
    std::filesystem::copy_file(path, plainPath);
    Table plain;
    plain.setPath(plainPath);
    plain.setReadOnly(true);
    plain.open();

    // The cases cover a stretch of one system and of several, a second condition that is not in
    // the key, an exact comparison, a stretch with no records, and a plain System that is not the
    // key's UPPER(System).
    const char* filters[] = {"UPPER(System) = \"METRO P\"",
                             "UPPER(System) = \"METRO\"",
                             "UPPER(System) = \"HARBOR\" .AND. Channel > 4",
                             "UPPER(System) == \"HARBOR\"",
                             "UPPER(System) = \"ZZZ\"",
                             "UPPER(System) = \"A\"",
                             "System = \"Harbor\""};
    // Runs each filter on both tables, with deleted records hidden and shown, and compares the
    // first record, the count, the walk and the visit. The plain table is the reference, so the
    // expected numbers need not be written down.
    auto same = [&](const char* when) {
        for (bool hideDeleted : {true, false})
            for (const char* f : filters) {
                SCOPED_TRACE(std::string(when) + ": " + f + (hideDeleted ? "" : ", deleted shown"));
                for (Table* x : {&t, &plain}) {
                    x->SetDeleted(hideDeleted);
                    ASSERT_TRUE(x->Query(f));
                }
                EXPECT_EQ(t.RecNo(), plain.RecNo()) << "Query moves to the first record";
                EXPECT_EQ(t.QueryRecCount(), plain.QueryRecCount());
                EXPECT_EQ(walk(t), walk(plain));
                std::vector<long> visited, all;
                // The comma runs push_back and then yields true, which lets the visit go on to the
                // next record.
                t.forEachVisible([&](long r) { return visited.push_back(r), true; });
                plain.forEachVisible([&](long r) { return all.push_back(r), true; });
                EXPECT_EQ(visited, all);
            }
    };
    t.setExclusive(false);
    t.setReadOnly(true);
    t.open();
    same("index file");
    // Choosing the tag and then going back to order 0 leaves both tables in record order, which
    // the comparison needs because the plain one has no tag to walk.
    t.SetOrder(t.TagArea("Default"));
    t.SetOrder(0);
    same("tag in memory");
    t.close();
    t.open();
    // Reads the table once before the change, so the new bytes arrive behind a table already in
    // use.
    t.QueryRecCount();
    // Record 2's system changed by a program that keeps no index; both tables see it.
    auto dbf = readBytes(path);
    // Header length plus one record length plus the deletion flag gives the first byte of System
    // in record 2.
    const size_t at = (dbf[8] | (dbf[9] << 8)) + size_t(dbf[10] | (dbf[11] << 8)) + 1;
    // Record 2 held systems[7], "Ashland", and the nine bytes cover it with its old text gone.
    // Filters on HARBOR must now gain the record and the one on "A" must lose it, though the tag
    // still lists it under ASHLAND.
    std::memcpy(dbf.data() + at, "Harbor   ", 9);
    writeBytes(path, dbf);
    writeBytes(plainPath, dbf);
    same("changed behind the index");
}

TEST_F(TalkgroupTable, MovingAfterARefusedPostStaysOnTheEditedRecord) {
    t.open();
    appendRows(t, {{{"System", "A"}}, {{"System", "B"}}});
    bool allow = false;
    t.beforePost = [&](Table&) { return allow; };
    t.GoTo(1);
    t.Edit();
    t.setString("System", "edited");
    // Each move first tries to post the pending edit. While beforePost refuses, none of the six
    // may leave the record or drop out of edit mode, or the edit would be lost or land on another
    // record.
    for (auto move : std::vector<std::function<void()>>{
             [&] { t.Next(); }, [&] { t.Last(); }, [&] { t.First(); }, [&] { t.GoTo(2); },
             [&] { t.Locate("System = \"B\"", false); }, [&] { t.LocateField("System", "B"); }}) {
        move();
        EXPECT_EQ(t.RecNo(), 1);
        EXPECT_EQ(t.state(), Table::State::Edit);
    }
    allow = true;
    // With the post allowed, the same call stores the edit and then moves on.
    t.Next();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.getString("System"), "B") << "the edit went to its own record";
    t.GoTo(1);
    EXPECT_EQ(t.getString("System"), "edited");
}
