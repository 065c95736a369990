/*
 * Checks the Trunker group file from its parts up to the whole: how one talkgroup becomes a line,
 * where its color and priority come from, how the options are read, and the finished file. The
 * export walks the view in its current order, looks up each record's class for the color and
 * priority, and writes one line ending in CR LF per usable ID. A record whose ID is not an integer
 * gets no line and is not counted.
 */
#include "exchange_fixture.h"

#include "exchange/grp_export.h"

namespace qv::test {
namespace {

using exchange::grpColorPriority;
using exchange::grpLine;
using exchange::GrpOptions;

TEST(GrpLine, FormatsEachFieldByteForByte) {
    // The ID is written in hex with at least four digits, and the name is padded to 19 characters
    // but not cut. For 1234 that gives 04D2, then "Fire Dispatch" (13 characters) with 6 blanks,
    // then the decimal ID right-aligned to five places in parentheses. 65536 needs five hex digits
    // and gets them; -1 appears as its 32-bit pattern.
    struct Case {
        const char* talkgroup;
        const char* name;
        bool decimal;
        const char* expected; // none: the record is left out
    } cases[] = {
        {"1234", "Fire Dispatch", true, "04D2,4,9,\"Fire Dispatch      ( 1234)\",339bc0df"},
        {"5", "A", false, "0005,4,9,\"A                  \",339bc0df"},
        {"65535", "", false, "FFFF,4,9,\"                   \",339bc0df"},
        {"65536", "", false, "10000,4,9,\"                   \",339bc0df"},
        {"-1", "", false, "FFFFFFFF,4,9,\"                   \",339bc0df"},
        {"7", "Nineteen characters", true, "0007,4,9,\"Nineteen characters(    7)\",339bc0df"},
        {"12345", "Twenty-five characters ok", true,
         "3039,4,9,\"Twenty-five characters ok(12345)\",339bc0df"},
        {"$1F", "Hex", false, "001F,4,9,\"Hex                \",339bc0df"},
        {"03-045", "AFS", true, nullptr},
        {"", "Empty", true, nullptr},
        {"12 3", "Blank inside", true, nullptr},
        {"12AB", "Hex letters", true, nullptr},
    };
    for (const auto& c : cases) {
        const auto line = grpLine(c.talkgroup, c.name, 4, 9, c.decimal);
        // The null case has to be split off first, since comparing a string with a null char
        // pointer is undefined.
        if (!c.expected)
            EXPECT_FALSE(line) << c.talkgroup;
        else
            EXPECT_EQ(line.value_or("(none)"), c.expected) << c.talkgroup;
    }
}

TEST(GrpColorPriority, FollowsTheChosenSources) {
    // Both numbers differ from the fallbacks 7 and 9, so a result shows which source it came from.
    const std::pair<int, int> fromClass{12, 3};
    struct Case {
        // 0 takes the class, 1 the Custom # value, 2 the custom text, and 3 gives color 7 or
        // priority 0. Text that is not a number, such as EMAIL, ends at the same 7 and 0; -1
        // leaves the fallbacks 7 and 9.
        int colorSource, prioritySource;
        bool classFound;
        const char* customNum;
        const char* customText;
        std::pair<int, int> expected;
    } cases[] = {
        {0, 0, true, "", "", {12, 3}},
        {0, 0, false, "", "", {7, 9}}, // an unknown class keeps the fallbacks
        {3, 0, true, "", "", {7, 3}},
        {0, 3, true, "", "", {12, 0}},
        {1, 1, true, "2.5", "", {2, 2}}, // half to even
        {1, 1, true, "3.5", "", {4, 4}},
        {1, 1, true, "", "", {0, 0}}, // an empty Custom # is 0
        {2, 2, true, "", "EMAIL", {7, 0}},
        {2, 2, true, "", "$1F", {31, 31}},
        {-1, -1, true, "5", "5", {7, 9}}, // nothing chosen in the options
    };
    for (const auto& c : cases) {
        exchange::GrpSources s;
        // Left unset, the pair means that no class was found.
        if (c.classFound) s.classColorPriority = fromClass;
        s.customNum = c.customNum;
        s.customText = c.customText;
        GrpOptions o;
        o.colorSource = c.colorSource;
        o.prioritySource = c.prioritySource;
        EXPECT_EQ(grpColorPriority(o, s), c.expected)
            << c.colorSource << "/" << c.prioritySource << " " << c.customNum << c.customText;
    }
}

TEST(GrpOptionsRead, ExportsTheDecimalIdWhenTheKeyIsAbsent) {
    TempDir dir;
    core::SettingsStore s(QString::fromStdString(dir.file("s.ini")));
    // Nothing has been written to the store yet, so this is the default. The later reads build new
    // options and see the changed keys.
    EXPECT_TRUE(GrpOptions::read(s).exportIdAsDecimal);
    s.WriteBool(exchange::kGrpSection, "Export ID As Decimal", false);
    s.WriteInteger(exchange::kGrpSection, "Color Source", 2);
    EXPECT_FALSE(GrpOptions::read(s).exportIdAsDecimal);
    EXPECT_EQ(GrpOptions::read(s).colorSource, 2);
}

struct GrpExport : ExchangeFixture {};

TEST_F(GrpExport, WritesTheViewInOrderWithClassColoursAndSkipsNonIntegerIds) {
    // Two classes differ only in case, and Police has an empty color and priority. Empty fields
    // count as 0, so Patrol is written with 0,0 and not with the fallbacks 7,9.
    addTo(refs.classes.table(), {{{"Class", "Fire"}, {"Color", "4"}, {"Priority", "1"}},
                                 {{"Class", "FIRE"}, {"Color", "2"}, {"Priority", "2"}},
                                 {{"Class", "Police"}, {"Color", ""}, {"Priority", ""}}});
    // Added out of order on purpose: 100 = 0064 hex is added first and must be written last. The
    // ID 03-045 is not an integer, which leaves three records of four.
    add({{{"System", "B"}, {"Talkgroup", "100"}, {"CH_Name", "Engine 1"}, {"Class", "fire"}},
         {{"System", "A"}, {"Talkgroup", "03-045"}, {"CH_Name", "AFS"}, {"Class", "Fire"}},
         {{"System", "A"}, {"Talkgroup", "2047"}, {"CH_Name", "Patrol"}, {"Class", "Police"}},
         {{"System", "A"}, {"Talkgroup", "16"}, {"CH_Name", "Other"}, {"Class", "Unknown"}}});
    const auto r =
        exchange::ExportGrpTxt(t, &refs.classes.table(), GrpOptions{}, out("TESTGRP.TXT"), prompter);
    ASSERT_TRUE(r.written());
    EXPECT_EQ(r.records, 3);
    // "Default" order (system, then talkgroup); the first class of a name wins, whatever its case.
    EXPECT_EQ(slurp(out("TESTGRP.TXT")), "0010,7,9,\"Other              (   16)\",339bc0df\r\n"
                                         "07FF,0,0,\"Patrol             ( 2047)\",339bc0df\r\n"
                                         "0064,4,1,\"Engine 1           (  100)\",339bc0df\r\n");
    EXPECT_TRUE(prompter.log.contains("status: Generating Trunker *GRP.TXT File..."));
    EXPECT_FALSE(prompter.statusVisible);
}

TEST_F(GrpExport, AnEmptyViewWritesAnEmptyFile) {
    // The class table may be null here, as no record needs a lookup.
    const auto r = exchange::ExportGrpTxt(t, nullptr, GrpOptions{}, out("EMPTYGRP.TXT"), prompter);
    ASSERT_TRUE(r.written());
    EXPECT_EQ(r.records, 0);
    // Checked on its own, so that an empty read is not the only sign that the file was created.
    EXPECT_TRUE(std::filesystem::exists(dir.file("EMPTYGRP.TXT")));
    EXPECT_EQ(slurp(out("EMPTYGRP.TXT")), "");
}

} // namespace
} // namespace qv::test
