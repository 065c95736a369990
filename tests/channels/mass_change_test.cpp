// Channel mass change and sort: field changes, the sort across the rows' channel numbers with and
// without renumbering, bank label and priority rows left alone, deletion, and a cancel half-way.
#include "bank_fixture.h"

#include "channels/channel_mass_change.h"

#include <filesystem>

namespace qv::channels::test {
namespace {

using ChannelMassChange = BankFixture;

// rfind with start position 0 is a prefix test, so any temporary sort file counts, whatever
// follows the common part of its name.
bool sortFileLeft(const qv::test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("~SORTFILE", 0) == 0) return true;
    return false;
}

// In the first case the numbers 3 and 5 stay in use while the contents change places. In the
// second, sorting by channel puts ALPHA (3) before ZULU (5) and hands out 101 and 102. In the
// third no sort is chosen, so the start number has no effect.
TEST_F(ChannelMassChange, SortsContentsAcrossTheSelectedChannelNumbers) {
    struct Case {
        const char* name;
        int order;
        std::optional<int> renumber;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"alpha tag, numbers kept", 0, {}, {"3 FM ZULU", "5 FM ALPHA", "50 BNK LABEL"}},
        {"channel, renumbered from 101", 5, 101, {"50 BNK LABEL", "101 FM ALPHA", "102 FM ZULU"}},
        {"renumbering needs the sort", -1, 101, {"3 FM ALPHA", "5 FM ZULU", "50 BNK LABEL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file.newFile(path("CASE.DBF"));
        const long five = add({5, "FM", "ZULU"});
        const long three = add({3, "FM", "ALPHA"});
        // The label row is part of the selection and even comes first in it, yet it keeps 50 and
        // takes none of the new numbers.
        const long label = add({50, "BNK", "LABEL"});
        ChannelMassChangeOptions o;
        // An order of -1 leaves the option unset, which differs from 0, the alpha tag order.
        if (c.order >= 0) o.sortOrder = c.order;
        o.renumberFrom = c.renumber;
        const auto r = channelMassChange(file, rules, {label, three, five}, o, prompter);
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(shown(), c.expected);
        EXPECT_FALSE(sortFileLeft(dir));
        // The file is closed before it is deleted together with its index, so the next case can
        // create the same name afresh.
        file.close();
        std::filesystem::remove(dir.file("CASE.DBF"));
        std::filesystem::remove(dir.file("CASE.CDX"));
    }
}

// Three rows are selected and two count as changed: the priority row is passed over by the field
// changes and again by the deletion.
TEST_F(ChannelMassChange, ChangesFieldsDeletesAndLeavesBankRowsAlone) {
    const long a = add({1, "FM", "A"});
    const long b = add({2, "AM", "B"});
    const long pri = add({3, "PRI", "Priority Channel"});
    ChannelMassChangeOptions o;
    o.user = "Fire";
    o.tone = "-100.0";
    o.lockout = true;
    const auto r = channelMassChange(file, rules, {a, b, pri}, o, prompter);
    EXPECT_EQ(r.changed, 2);
    for (uint32_t rec : table().visibleRecords()) {
        table().GoTo(rec);
        const bool channelRow = table().getString("Mode") != "PRI";
        EXPECT_EQ(table().getString("User"), channelRow ? "Fire" : "");
        EXPECT_EQ(table().getBool("ChannelLO"), channelRow);
        EXPECT_EQ(table().getFloat("Tone"), channelRow ? -100.0 : 0.0);
    }

    ChannelMassChangeOptions del;
    del.deleteRows = true;
    // The record numbers are gathered before anything is deleted. Packing after each deletion
    // would shift the rows behind it and make the rest of this list point at wrong records, so the
    // pack has to wait for the end.
    std::vector<long> all;
    for (uint32_t rec : table().visibleRecords())
        all.push_back(long(rec));
    EXPECT_EQ(channelMassChange(file, rules, all, del, prompter).changed, 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"3 PRI Priority Channel"}));
    EXPECT_EQ(table().RecCount(), 1) << "packed once at the end";
}

// The user value is valid and only the step size is not. The user field staying empty shows that
// every option is checked before the first row is written.
TEST_F(ChannelMassChange, RefusesBadValuesAndMissingSelectionBeforeTouchingARow) {
    const long a = add({1, "FM", "A"});
    ChannelMassChangeOptions o;
    o.user = "Fire";
    o.stepSize = "fast";
    EXPECT_FALSE(channelMassChange(file, rules, {a}, o, prompter).ran);
    // An empty selection is refused with a message, not treated as all rows.
    EXPECT_FALSE(channelMassChange(file, rules, {}, {}, prompter).ran);
    EXPECT_TRUE(prompter.log.contains("message: Please select 1 or more rows first."));
    table().GoTo(a);
    EXPECT_EQ(table().getString("User"), "");
}

TEST_F(ChannelMassChange, ACancelHalfWayKeepsWholeRowsAndSortsNothing) {
    std::vector<long> rows;
    const char* tags[] = {"E", "D", "C", "B", "A"};
    for (int i = 0; i < 5; ++i)
        rows.push_back(add({i + 1, "FM", tags[i]}));
    // The cancel arrives at the third call to process events, when rows E and D have been written.
    // The run stops between rows, so none is left half changed, and the sort and renumbering that
    // would follow are skipped.
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.processEventsCalls == 3) p.setCancelRequested(true);
    };
    ChannelMassChangeOptions o;
    o.service = "Changed";
    o.sortOrder = 0;
    o.renumberFrom = 100;
    const auto r = channelMassChange(file, rules, rows, o, prompter);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.sorted);
    std::vector<std::string> services;
    for (uint32_t rec : table().visibleRecords()) {
        table().GoTo(rec);
        services.push_back(table().getString("AlphaTag") + ":" + table().getString("Service"));
    }
    // The order still follows channels 1 to 5, with E first, which also shows that no row was
    // renumbered from 100.
    EXPECT_EQ(services, (std::vector<std::string>{"E:Changed", "D:Changed", "C:", "B:", "A:"}))
        << "rows changed before the cancel stay changed, the rest stay as they were, nothing moves";
    EXPECT_FALSE(sortFileLeft(dir));
}

} // namespace
} // namespace qv::channels::test
