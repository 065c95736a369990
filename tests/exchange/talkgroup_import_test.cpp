/*
 * Feeds small text files to the talkgroup importer and checks the records that land in the table,
 * the tallies and the messages it gives. Most tests fill in an options object, hand bytes to a
 * helper that writes them to disk and imports them, then read the table back by column or record.
 * The table, record rules, prompter and database come from the base fixture and are shared within
 * a test, so a later import sees the rows and options left by an earlier one. The last two tests
 * close the circle by exporting a table and importing that file into a new one.
 */
#include "exchange_fixture.h"

#include "exchange/csv_export.h"
#include "exchange/grp_export.h"
#include "exchange/talkgroup_import.h"

#include <functional>

namespace qv::test {
namespace {

using exchange::ImportField;
using exchange::TalkgroupImportOptions;

// Holds the options between imports, so a test that imports twice changes just what differs. A
// setting from an earlier step stays in force until it is reset, which the table-driven tests do
// with `options = {}`.
struct TalkgroupImport : ExchangeFixture {
    TalkgroupImportOptions options;

    // Goes through a real file, so decoding, line splitting and delimiter detection run on the
    // exact bytes given. The options are read as they stand at the call; set them first.
    exchange::ImportResult import(const std::string& bytes, const char* name = "in.txt") {
        spit(out(name), bytes);
        return exchange::ImportTalkgroups(t, &rules, out(name), options, prompter);
    }
    // Adds to the mapping without clearing it. Positions are stored as text because the same entry
    // can also hold a column's header name, as the cases mapped by name show.
    void map(std::initializer_list<std::pair<ImportField, int>> positions) {
        for (auto [field, position] : positions)
            options.positions[field] = QString::number(position);
    }
};

TEST_F(TalkgroupImport, EveryLineBecomesARecordFromPositionsAndFixedValues) {
    // Positions count from 1, so {ITalkgroup, 1} takes "100" from the first tab-separated field of
    // the first line.
    map({{exchange::ITalkgroup, 1},
         {exchange::IChName, 2},
         {exchange::IChannel, 3},
         {exchange::ILockout, 4},
         {exchange::IDate, 5},
         {exchange::ICustomNum, 6}});
    // System and User are mapped to no column, so their fixed values go into both records. Class
    // has neither a position nor a fixed value and must stay empty.
    options.system = "Metro";
    options.user = "City";
    options.customCheck = true;
    options.run.truncate = true;
    // The second line checks tolerance: quotes around a whole tab field are dropped, the blank
    // before 8 is ignored, and y and N become T and F. The two-digit year 99 is read as 1999.
    const auto r = import("100\tEngine 1 longer than sixteen\t7\ty\t7/4/99\t2.5\r\n"
                          "200\t\"Ladder\"\t 8\tN\t12/31/2001\t-1\r\n");
    EXPECT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(r.posted, 2);
    // One value was cut, the first name. Its first 16 characters are "Engine 1 longer" and a
    // blank, and the trailing blank does not show when the field is read back.
    EXPECT_EQ(r.tally.cut, 1);
    EXPECT_EQ(column("Talkgroup"), (std::vector<std::string>{"100", "200"}));
    EXPECT_EQ(column("CH_Name"), (std::vector<std::string>{"Engine 1 longer", "Ladder"}));
    EXPECT_EQ(column("Channel"), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(column("Lockout"), (std::vector<std::string>{"T", "F"}));
    EXPECT_EQ(column("Date"), (std::vector<std::string>{"07/04/1999", "12/31/2001"}));
    EXPECT_EQ(column("System"), (std::vector<std::string>{"Metro", "Metro"}));
    EXPECT_EQ(column("User"), (std::vector<std::string>{"City", "City"}));
    EXPECT_EQ(column("Class"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(column("CustomLog"), (std::vector<std::string>{"T", "T"}));
    EXPECT_EQ(field(1, "TalkgroupS"), core::deriveTalkgroupS("100").talkgroupS); // the record rules ran
    // The import must hand back what it switched on: the rules' import flag and the status display
    // are both off again once it returns.
    EXPECT_FALSE(rules.importRunning);
    EXPECT_FALSE(prompter.statusVisible);
}

// Each case imports one file into an empty table and states what is stored and what is said.
TEST_F(TalkgroupImport, ImportCases) {
    using Options = std::function<void(TalkgroupImportOptions&)>;
    // The base setup for most cases: a fixed System, with columns 1 to 3 going to Talkgroup,
    // CH_Name and Notes.
    const Options tgNameNotes = [](TalkgroupImportOptions& o) {
        o.system = "Metro";
        o.positions[exchange::ITalkgroup] = "1";
        o.positions[exchange::IChName] = "2";
        o.positions[exchange::INotes] = "3";
    };
    // Applies the base setup first and the extra step after it, so the extra step can override the
    // base. The returned function must capture by copy, since `extra` is a parameter that is gone
    // once `with` returns.
    auto with = [&](Options extra) {
        return [=](TalkgroupImportOptions& o) {
            tgNameNotes(o);
            extra(o);
        };
    };
    struct Case {
        const char* name;
        // A std::string, so a case can hold a NUL byte; that case passes its length, 8, because a
        // plain literal would end at the NUL. The byte order mark is a literal of its own, as a
        // hex escape would otherwise run on into the digit 1.
        std::string bytes;
        Options setup;
        std::vector<std::string> stored; // Talkgroup|CH_Name|Notes of each record, file order
        const char* message;             // part of the error; empty: none
    } cases[] = {
        {"UTF-8 without a mark", "1,Café,x\n", tgNameNotes, {"1|Caf\xE9|x"}, ""},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "1,Cafe,x\n",
         tgNameNotes,
         {"1|Cafe|x"},
         ""},
        {"Windows-1252", "1,Caf\xE9,x\n", tgNameNotes, {"1|Caf\xE9|x"}, ""},
        {"cp1252 named for UTF-8 bytes",
         "1,Café,x\n",
         with([](auto& o) { o.run.encoding = exchange::TextEncoding::Cp1252; }),
         {"1|Caf\xC3\xA9|x"},
         ""},
        {"utf-8 named for other bytes",
         "1,Caf\xE9,x\n",
         with([](auto& o) { o.run.encoding = exchange::TextEncoding::Utf8; }),
         {},
         "Line 1: the file is not UTF-8"},
        {"a character the table cannot hold",
         "1,Ωmega,x\n",
         tgNameNotes,
         {},
         "Line 1, CH_Name: 'Ωmega' holds \"Ω\" (U+03A9)"},
        {"quoted commas, doubled quotes, line breaks",
         "1,\"Police, North\",\"say \"\"hi\"\"\"\r\n2,Fire,\"two\r\nlines\"\r\n",
         tgNameNotes,
         {"1|Police, North|say \"hi\"", "2|Fire|two\r\nlines"},
         ""},
        {"tabs split plainly", "1\t\"Fire\"\tan, b\n", tgNameNotes, {"1|Fire|an, b"}, ""},
        {"empty numbers store empty fields",
         "1,,,,\n",
         [](auto& o) {
             // "1,,,," gives four empty fields after the 1. Columns 2 to 4 feed a whole number, a
             // decimal number and a date, and an empty text must be accepted for these types
             // instead of being refused as malformed.
             o.positions[exchange::ITalkgroup] = "1";
             o.positions[exchange::IChannel] = "2";
             o.positions[exchange::ICustomNum] = "3";
             o.positions[exchange::IDate] = "4";
         },
         {"1||"},
         ""},
        {"a bad number adds nothing",
         "1,\n2,7x\n",
         [](auto& o) {
             o.positions[exchange::ITalkgroup] = "1";
             o.positions[exchange::IChannel] = "2";
         },
         {},
         "Line 2, Channel: '7x' is not a whole number"},
        {"over-long text is refused",
         "1,Seventeen chars!!,x\n",
         tgNameNotes,
         {},
         "Line 1, CH_Name: 'Seventeen chars!!' is 17 characters long; the field holds 16"},
        {"over-long text is cut when asked",
         "1,Seventeen chars!!,x\n",
         with([](auto& o) { o.run.truncate = true; }),
         {"1|Seventeen chars!|x"},
         ""},
        {"NUL bytes", std::string("1,a\0b,x\n", 8), tgNameNotes, {}, "NUL bytes"},
        {"bytes of neither encoding", "1,a\x81\x81,x\n", tgNameNotes, {}, "byte 0x81 is neither"},
        {"control characters",
         "1,a\x07z,x\n",
         tgNameNotes,
         {},
         "Line 1, CH_Name: 'a\xEF\xBF\xBDz' holds the control character U+0007"},
        {"a header row is used, never imported",
         "Talkgroup,CH_Name,Notes\n5,Tac,n\n",
         [](auto&) {},
         {"5|Tac|n"},
         ""},
        {"columns mapped by name",
         "Decimal,Alpha Tag\n6,Ops\n",
         [](auto& o) {
             // An entry that is a name is looked up in the header row. "alpha tag" finds "Alpha
             // Tag", so case does not matter, while the next case shows that the part "Dec" does
             // not match "Decimal".
             o.positions[exchange::ITalkgroup] = "Decimal";
             o.positions[exchange::IChName] = "alpha tag";
         },
         {"6|Ops|"},
         ""},
        {"a column the header does not name",
         "Decimal,Alpha Tag\n6,Ops\n",
         [](auto& o) { o.positions[exchange::ITalkgroup] = "Dec"; },
         {},
         "Talkgroup is mapped to the column 'Dec', which the file's header row does not name (it names "
         "'Decimal', 'Alpha Tag')"},
        {"the online talkgroup layout",
         "Decimal,Hex,Alpha Tag,Mode,Description,Tag,Category\n"
         "7001,1b59,Harbor Ops,D,\"Harbor Patrol, Ops\",Law Dispatch,Port Authority\n",
         [](auto& o) { o.preset = exchange::TalkgroupPreset::OnlineTalkgroups; },
         {"7001|Harbor Ops|"},
         ""},
        {"rows repeated in the file are counted once", "1,A,x\n1,B,y\n", tgNameNotes, {"1|A|x"}, ""},
        {"keep-going skips the bad row",
         "1,A,x\n2,\x01,y\n3,C,z\n",
         with([](auto& o) { o.run.keepGoing = true; }),
         {"1|A|x", "3|C|z"},
         ""},
        {"a dry run changes nothing", "1,A,x\n", with([](auto& o) { o.run.dryRun = true; }), {}, ""},
        {"an empty line holds no record", "1,A,x\n\n", tgNameNotes, {"1|A|x"}, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table per case, CASE1.DBF and so on. With a shared one, talkgroup 1 from an
        // earlier case would count as a duplicate in the next and not be stored.
        ASSERT_TRUE(db.newFile(out(("CASE" + std::to_string(++n) + ".DBF").c_str())));
        // The setups assign just the entries they need, so a flag such as dryRun or keepGoing
        // would leak into the following cases without this reset.
        options = {};
        c.setup(options);
        prompter.log.clear();
        const auto r = import(c.bytes);
        std::vector<std::string> stored;
        // Record numbers run from 1 to RecCount, so the rows are compared in stored order and an
        // extra or missing record shows up as a difference in length.
        for (long rec = 1; rec <= t.RecCount(); ++rec)
            stored.push_back(field(rec, "Talkgroup") + "|" + field(rec, "CH_Name") + "|" +
                             field(rec, "Notes"));
        EXPECT_EQ(stored, c.stored);
        // A case is expected to fail exactly when it names a message. The keep-going case names
        // none, so skipping a bad row there must not count as a failure.
        EXPECT_EQ(r.failed, *c.message != 0);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
        if (*c.message) {
            // A failed import must speak once: neither silently nor with one message per refused
            // row. The log was cleared above, so earlier cases do not add to the count.
            EXPECT_EQ(prompter.log.filter("message: ").size(), 1);
        }
    }
}

TEST_F(TalkgroupImport, OnlineLayoutFillsTheFieldsItNames) {
    // No positions are set; the preset finds its columns by their header names. Description goes
    // to Service, Tag to Class, Category to User and Mode to CustomTXT.
    options.preset = exchange::TalkgroupPreset::OnlineTalkgroups;
    const auto r = import("Decimal,Hex,Alpha Tag,Mode,Description,Tag,Category\r\n"
                          "7001,1b59,Harbor Ops,D,\"Harbor Patrol, Ops\",Law Dispatch,Port Authority\r\n");
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_TRUE(r.tally.headerUsed);
    EXPECT_EQ(field(1, "Service"), "Harbor Patrol, Ops");
    EXPECT_EQ(field(1, "Class"), "Law Dispatch");
    EXPECT_EQ(field(1, "User"), "Port Authority");
    EXPECT_EQ(field(1, "CustomTXT"), "D");
    // A file without the layout's header is refused, not read by position.
    const long before = t.RecCount();
    EXPECT_TRUE(import("7002,1b5a,Tac\r\n").failed);
    EXPECT_EQ(t.RecCount(), before);
}

TEST_F(TalkgroupImport, DuplicatesAreSkippedAndCountedOrReplaceTheStoredRow) {
    // The stored row that the next import collides with. A row counts as a duplicate when both
    // System and Talkgroup match, so County 100 is added beside Metro 100.
    add({{{"System", "Metro"}, {"Talkgroup", "100"}, {"CH_Name", "Old"}}});
    map({{exchange::ISystem, 1}, {exchange::ITalkgroup, 2}, {exchange::IChName, 3}});
    auto r = import("metro,100,New\nMetro,200,Other\nCounty,100,Elsewhere\n");
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.tally.added, 2);
    EXPECT_EQ(r.tally.duplicates, 1); // System compared without regard to case
    EXPECT_EQ(column("CH_Name"), (std::vector<std::string>{"Old", "Other", "Elsewhere"}));

    // With update on, the matching row is rewritten in place: "Old" becomes "New", no record is
    // added and the other two are untouched.
    options.run.update = true;
    r = import("Metro,100,New\n");
    EXPECT_EQ(r.tally.updated, 1);
    EXPECT_EQ(r.tally.added, 0);
    EXPECT_EQ(column("CH_Name"), (std::vector<std::string>{"New", "Other", "Elsewhere"}));
}

// A refused row, a Cancel or a failure to keep the undo copy leaves the table as it was.
TEST_F(TalkgroupImport, AllOrNothing) {
    add({{{"System", "Metro"}, {"Talkgroup", "1"}}});
    map({{exchange::ITalkgroup, 1}, {exchange::IChannel, 2}});
    auto r = import("10,1\n11,x\n12,y\n");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.tally.refused.size(), 2);
    EXPECT_TRUE(r.error.contains("(2 rows refused in all.)"));
    EXPECT_EQ(t.RecCount(), 1);

    // Asks for a cancel as soon as the import lets events be processed, which is how a user's
    // Cancel would arrive while it runs.
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) { p.setCancelRequested(true); };
    r = import("20,1\n21,2\n22,3\n");
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(t.RecCount(), 1);
    // Without this the hook would cancel the next import as well, and the failure tested there
    // would not be reached.
    prompter.onProcessEvents = nullptr;

    // The callback runs before the table is touched. Returning false stops the import, and the
    // text put in `why` becomes the error word for word.
    options.run.beforeChange = [](QString* why) {
        *why = "no room for the copy";
        return false;
    };
    r = import("30,1\n");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "no room for the copy");
    EXPECT_EQ(t.RecCount(), 1);
}

TEST_F(TalkgroupImport, HexAndSkipHeader) {
    map({{exchange::ITalkgroup, 1}});
    options.fromHex = true;
    options.skipHeader = true;
    EXPECT_EQ(import("ID\n0c1f\nFFFFFFFF\n").posted, 2);
    // 0c1f is 12*256 + 1*16 + 15 = 3103. FFFFFFFF has its top bit set and is taken as a signed
    // 32-bit number, hence -1.
    EXPECT_EQ(column("Talkgroup"), (std::vector<std::string>{"3103", "-1"}));
    const auto r = import("ID\n12G\n");
    EXPECT_TRUE(r.failed);
    // Compares just the first line of the error, leaving the text after it free to change.
    EXPECT_EQ(r.error.section('\n', 0, 0), "Line 2, Talkgroup: '12G' is not a hexadecimal number");

    options.fromHex = false;
    // skipHeader is still on, so the file's single line is skipped and there is nothing to post.
    EXPECT_EQ(import("header only\n").posted, 0); // nothing appended
}

TEST(GrpPreset, TheFileNameDecides) {
    // The accepted names have four characters before GRP.TXT, in either case. MYSYSGRP.TXT has
    // five and abcdXRP.TXT lacks the GRP, so both are turned down.
    EXPECT_TRUE(exchange::isGrpFileName("1a2bGRP.TXT"));
    EXPECT_TRUE(exchange::isGrpFileName("abcdgrp.txt"));
    EXPECT_FALSE(exchange::isGrpFileName("MYSYSGRP.TXT"));
    EXPECT_FALSE(exchange::isGrpFileName("abcdXRP.TXT"));
    TalkgroupImportOptions o;
    o.positions[exchange::IService] = "9";
    exchange::applyGrpPreset(o);
    EXPECT_EQ(o.positions[exchange::ITalkgroup], "1");
    EXPECT_EQ(o.positions[exchange::IChName], "4");
    EXPECT_EQ(o.positions[exchange::IService], "9"); // the other entries keep what they held
    EXPECT_TRUE(o.fromHex);
}

TEST_F(TalkgroupImport, PreviewListsTheFirstLinesFieldsOrTheHeadersNames) {
    // Without a delimiter the line is one field, shown by its first 10 characters, and the list is
    // disabled. Header names, further down, are shown at full length.
    spit(out("one.txt"), "single field\r\nsecond");
    auto p = exchange::previewImportFile(out("one.txt"));
    EXPECT_TRUE(p.read);
    EXPECT_EQ(p.items, QStringList{"single fie"});
    EXPECT_FALSE(p.listEnabled);
    // An empty field is listed by its position, so the second of "a,,c" reads "2 Blank" and can
    // still be told apart and chosen.
    spit(out("two.txt"), "a,,c\r\n");
    p = exchange::previewImportFile(out("two.txt"));
    EXPECT_EQ(p.delimiter, ',');
    EXPECT_EQ(p.items, (QStringList{"a", "2 Blank", "c"}));
    EXPECT_TRUE(p.listEnabled);
    spit(out("head.csv"), "Decimal,Alpha Tag,Description of the talkgroup\r\n1,a,b\r\n");
    p = exchange::previewImportFile(out("head.csv"));
    EXPECT_TRUE(p.header);
    EXPECT_EQ(p.items, (QStringList{"Decimal", "Alpha Tag", "Description of the talkgroup"}));
    EXPECT_FALSE(exchange::previewImportFile(out("none.txt")).read);
    // A file with a NUL byte is reported as unread, the same answer as for a file that does not
    // exist. The explicit length 3 keeps the NUL in the string.
    spit(out("bin.txt"), std::string("a\0b", 3));
    EXPECT_FALSE(exchange::previewImportFile(out("bin.txt")).read);
}

// The program reads its own comma-delimited export back, every field, into another database.
TEST_F(TalkgroupImport, ACsvExportReadsBackEveryField) {
    // The first record fills the fields with what is hard to carry in CSV: a comma, quotes, an
    // accented letter and a line break. The second leaves most of them empty and has a talkgroup
    // that is not a plain number.
    add({{{"System", "Metro"},
          {"Talkgroup", "1234"},
          {"CH_Name", "Fire, \"North\""},
          {"User", core::toTable("Café")},
          {"Class", "Fire"},
          {"Service", "Dispatch"},
          {"Notes", "north site\r\nsecond line"},
          {"Bank", "A"},
          {"Channel", "12"},
          {"Lockout", "T"},
          {"Date", "07/04/1999"},
          {"CustomTXT", "x"},
          {"CustomNum", "2.5"},
          {"CustomLog", "T"}},
         {{"System", "County"}, {"Talkgroup", "03-045"}}});
    const std::vector<std::string> names = {"System",  "Talkgroup", "CH_Name",   "User",     "Class",
                                            "Service", "Notes",     "Bank",      "Channel",  "Lockout",
                                            "Date",    "CustomTXT", "CustomNum", "CustomLog"};
    // Taken now because `t` shows another file once the rounds below open their new databases.
    std::map<std::string, std::vector<std::string>> before;
    for (const auto& n : names)
        before[n] = walk(n.c_str());
    // Four rounds: with and without a header, each in both encodings. The encoding is not named in
    // the options, so the import has to recognise it.
    for (bool header : {true, false}) {
        SCOPED_TRACE(header ? "with its header" : "mapped by position");
        for (bool utf8 : {false, true}) {
            exchange::CsvOptions csv;
            csv.header = header;
            csv.utf8 = utf8;
            ASSERT_TRUE(exchange::ExportCsv(t, out("round.csv"), prompter, csv).written());
            ASSERT_TRUE(db.newFile(out(utf8 ? "BACK2.DBF" : "BACK1.DBF")));
            // With a header the options stay empty and the columns are found by name. Without one
            // the positions below are needed, and they must follow the export's column order.
            options = {};
            if (!header) // the hexadecimal ID (4) and the sort form (3) are not read
                map({{exchange::ISystem, 1},
                     {exchange::ITalkgroup, 2},
                     {exchange::IChName, 5},
                     {exchange::IUser, 6},
                     {exchange::IClass, 7},
                     {exchange::IService, 8},
                     {exchange::INotes, 9},
                     {exchange::IBank, 10},
                     {exchange::IChannel, 11},
                     {exchange::ILockout, 12},
                     {exchange::IDate, 13},
                     {exchange::ICustomTxt, 14},
                     {exchange::ICustomNum, 15},
                     {exchange::ICustomLog, 16}});
            const auto r = exchange::ImportTalkgroups(t, &rules, out("round.csv"), options, prompter);
            ASSERT_FALSE(r.failed) << r.error.toStdString();
            ASSERT_EQ(r.posted, 2);
            for (const auto& n : names)
                EXPECT_EQ(walk(n.c_str()), before[n]) << n;
            // Goes back to the source table, since the next round exports from `t` and would
            // otherwise export the copy just read.
            ASSERT_TRUE(db.openFile(out("QVFILE1.DBF")));
        }
    }
}

TEST_F(TalkgroupImport, AGroupFileReadsBackThroughThePreset) {
    // 70000 is 11170 in hexadecimal, more than four digits hold, and "Sixteen characte" fills the
    // 16-character name field exactly. The third talkgroup is not exported, so two records are
    // expected back.
    add({{{"System", "Metro"}, {"Talkgroup", "1234"}, {"CH_Name", "Fire, Dispatch"}},
         {{"System", "Metro"}, {"Talkgroup", "70000"}, {"CH_Name", "Sixteen characte"}},
         {{"System", "Metro"}, {"Talkgroup", "03-045"}, {"CH_Name", "AFS is left out"}}});
    ASSERT_TRUE(
        exchange::ExportGrpTxt(t, nullptr, exchange::GrpOptions{}, out("METRGRP.TXT"), prompter).written());
    ASSERT_TRUE(db.newFile(out("BACK.DBF")));
    ASSERT_TRUE(exchange::isGrpFileName("METRGRP.TXT"));
    exchange::applyGrpPreset(options);
    // The preset supplies the positions and the hexadecimal reading; System is given here as a
    // fixed value.
    options.system = "Metro";
    const auto r = exchange::ImportTalkgroups(t, &rules, out("METRGRP.TXT"), options, prompter);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    ASSERT_EQ(r.posted, 2);
    EXPECT_EQ(column("Talkgroup"), (std::vector<std::string>{"1234", "70000"}));
    // The name comes back whole: without the padding and the decimal ID, with its comma.
    EXPECT_EQ(column("CH_Name"), (std::vector<std::string>{"Fire, Dispatch", "Sixteen characte"}));
    EXPECT_EQ(field(1, "System"), "Metro");
}

} // namespace
} // namespace qv::test
