#include "exchange_fixture.h"

#include "exchange/csv_export.h"
#include "exchange/grp_export.h"
#include "exchange/talkgroup_import.h"

namespace qv::test {
namespace {

using exchange::ImportField;
using exchange::TalkgroupImportOptions;

struct TalkgroupImport : ExchangeFixture {
    TalkgroupImportOptions options;

    exchange::ImportResult import(const std::string& bytes, const char* name = "in.txt") {
        spit(out(name), bytes);
        return exchange::ImportTalkgroups(t, &rules, out(name), options, prompter);
    }
    void map(std::initializer_list<std::pair<ImportField, int>> positions) {
        for (auto [field, position] : positions)
            options.positions[field] = QString::number(position);
    }
};

TEST_F(TalkgroupImport, EveryLineBecomesARecordFromPositionsAndFixedValues) {
    map({{exchange::ITalkgroup, 1},
         {exchange::IChName, 2},
         {exchange::IChannel, 3},
         {exchange::ILockout, 4},
         {exchange::IDate, 5},
         {exchange::ICustomNum, 6}});
    options.system = "Metro";
    options.user = "City";
    options.customCheck = true;
    const auto r = import("100\tEngine 1 longer than sixteen\t7\ty\t7/4/99\t2.5\r\n"
                          "200\t\"Ladder\"\t 8\tN\t12/31/2001\t-1\r\n");
    EXPECT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(r.posted, 2);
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
    EXPECT_FALSE(rules.importRunning);
    EXPECT_FALSE(prompter.statusVisible);
}

// A bad value stops the import at its line, names the line and the text, and adds no record for
// it; what was posted before stays.
TEST_F(TalkgroupImport, AConversionErrorStopsAtItsLineWithoutAHalfMadeRecord) {
    struct Case {
        ImportField field;
        bool hex;
        const char* bad;
        const char* message;
    } cases[] = {
        {exchange::IChannel, false, "7x", "Line 3: '7x' is not a valid integer value"},
        {exchange::IChannel, false, "", "Line 3: '' is not a valid integer value"},
        {exchange::ICustomNum, false, "1,5", "Line 3: '1,5' is not a valid floating point value"},
        {exchange::ITalkgroup, true, "12G", "Line 3: '12G' is not a valid hexadecimal value"},
        {exchange::IDate, false, "13/45/2001", "Line 3: '13/45/2001' is not a valid date"},
    };
    for (const auto& c : cases) {
        options = {};
        options.fromHex = c.hex;
        options.positions[exchange::ITalkgroup] = "1";
        options.positions[c.field] = "2";
        const long before = t.RecCount();
        prompter.log.clear();
        const std::string good = c.field == exchange::IDate ? "1/2/2003" : "1";
        const auto r = import("10\t" + good + "\n11\t" + good + "\n12\t" + c.bad + "\n13\t" + good + "\n");
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.line, 3);
        EXPECT_EQ(r.posted, 2);
        EXPECT_EQ(t.RecCount(), before + 2) << c.bad;
        EXPECT_EQ(t.state(), engine::Table::State::Browse);
        EXPECT_EQ(r.error.toStdString().substr(0, std::string(c.message).size()), c.message);
        EXPECT_TRUE(prompter.log.contains("message: " + r.error));
        EXPECT_FALSE(prompter.statusVisible);
    }
    // A position that is no number stops before the first record.
    options = {};
    options.positions[exchange::IBank] = "a";
    const long before = t.RecCount();
    const auto r = import("1\n");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "'a' is not a valid integer value");
    EXPECT_EQ(t.RecCount(), before);
}

TEST_F(TalkgroupImport, HexSkipHeaderAndTheEmptyLastLine) {
    map({{exchange::ITalkgroup, 1}});
    options.fromHex = true;
    options.skipHeader = true;
    EXPECT_EQ(import("ID\n0c1f\nFFFFFFFF\n").posted, 2);
    EXPECT_EQ(column("Talkgroup"), (std::vector<std::string>{"3103", "-1"}));

    options.fromHex = false;
    EXPECT_EQ(import("header only\n").posted, 0); // nothing appended

    options.skipHeader = false;
    EXPECT_EQ(import("5\n\n").posted, 2); // two line ends at the end: one more, empty record
    EXPECT_EQ(field(t.RecCount(), "Talkgroup"), "");
    options.positions[exchange::IChannel] = "2";
    const auto r = import("5\t1\r\n\r\n");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.line, 2);
}

TEST(GrpPreset, TheFileNameDecides) {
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

TEST_F(TalkgroupImport, PreviewListsTheFirstLinesFields) {
    spit(out("one.txt"), "single field\r\nsecond");
    auto p = exchange::previewImportFile(out("one.txt"));
    EXPECT_TRUE(p.read);
    EXPECT_EQ(p.items, QStringList{"single fie"});
    EXPECT_FALSE(p.listEnabled);
    spit(out("two.txt"), "a,,c\r\n");
    p = exchange::previewImportFile(out("two.txt"));
    EXPECT_EQ(p.delimiter, ',');
    EXPECT_EQ(p.items, (QStringList{"a", "2 Blank", "c"}));
    EXPECT_TRUE(p.listEnabled);
    EXPECT_FALSE(exchange::previewImportFile(out("none.txt")).read);
}

TEST_F(TalkgroupImport, ACsvExportReadsBackField) {
    add({{{"System", "Metro"},
          {"Talkgroup", "1234"},
          {"CH_Name", "Fire Disp"},
          {"User", "City"},
          {"Class", "Fire"},
          {"Service", "Dispatch"},
          {"Notes", "north site"},
          {"Bank", "A"},
          {"Channel", "12"},
          {"Lockout", "T"},
          {"Date", "07/04/1999"},
          {"CustomTXT", "x"},
          {"CustomNum", "2.5"},
          {"CustomLog", "T"}},
         {{"System", "County"}, {"Talkgroup", "03-045"}, {"Channel", "0"}, {"CustomNum", "0"}}});
    ASSERT_TRUE(exchange::ExportCsv(t, out("round.csv"), prompter).written());
    const std::vector<std::string> names = {"System",  "Talkgroup", "CH_Name",   "User",     "Class",
                                            "Service", "Notes",     "Bank",      "Channel",  "Lockout",
                                            "Date",    "CustomTXT", "CustomNum", "CustomLog"};
    std::map<std::string, std::vector<std::string>> before;
    for (const auto& n : names)
        before[n] = walk(n.c_str());
    const long count = t.RecCount();
    // Positions in the comma-delimited line: the hexadecimal ID (4) and the sort form (3) are skipped.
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
    for (const auto& n : names) {
        std::vector<std::string> imported;
        for (long rec = count + 1; rec <= t.RecCount(); ++rec)
            imported.push_back(field(rec, n.c_str()));
        EXPECT_EQ(imported, before[n]) << n;
    }
}

TEST_F(TalkgroupImport, AGroupFileReadsBackThroughThePreset) {
    add({{{"System", "Metro"}, {"Talkgroup", "1234"}, {"CH_Name", "Fire Dispatch"}},
         {{"System", "Metro"}, {"Talkgroup", "70000"}, {"CH_Name", "Nineteen characters"}},
         {{"System", "Metro"}, {"Talkgroup", "03-045"}, {"CH_Name", "AFS is left out"}}});
    ASSERT_TRUE(
        exchange::ExportGrpTxt(t, nullptr, exchange::GrpOptions{}, out("METRGRP.TXT"), prompter).written());
    const long count = t.RecCount();
    ASSERT_TRUE(exchange::isGrpFileName("METRGRP.TXT"));
    exchange::applyGrpPreset(options);
    options.system = "Metro";
    const auto r = exchange::ImportTalkgroups(t, &rules, out("METRGRP.TXT"), options, prompter);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    ASSERT_EQ(r.posted, 2);
    EXPECT_EQ(field(count + 1, "Talkgroup"), "1234");
    EXPECT_EQ(field(count + 2, "Talkgroup"), "70000");
    // The tag is the name filled to 19 characters, cut to the channel name's 16.
    EXPECT_EQ(field(count + 1, "CH_Name"), "Fire Dispatch");
    EXPECT_EQ(field(count + 2, "CH_Name"), "Nineteen charact");
    EXPECT_EQ(field(count + 1, "System"), "Metro");
}

} // namespace
} // namespace qv::test
