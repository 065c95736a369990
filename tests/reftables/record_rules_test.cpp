// The record rules of the reference tables, run through the table events as every path runs them:
// the frequencies insert memory, the mutual-aid question, the system filter and its bulk delete,
// the pack after each deletion, the class defaults and colour pick, and the list positions.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "reftables/reference_tables.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

class ReferenceTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& o : tables.openAll(dir.path().string()))
            ASSERT_TRUE(o.open) << o.fileName;
    }

    std::vector<std::string> visible(reftables::ReferenceTable& t, const char* field) {
        return t.values(field);
    }

    TempDir dir;
    core::ScriptedPrompter prompter;
    reftables::ReferenceTables tables{prompter};
};

using Frequencies = ReferenceTablesTest;

void addFrequency(engine::Table& t, const char* system, const char* channel, const char* frequency) {
    t.Append();
    t.setString("System", system);
    t.setString("Channel", channel);
    t.setString("Frequency", frequency);
    ASSERT_TRUE(t.Post());
}

} // namespace

TEST_F(Frequencies, NewRecordTakesTheSystemAlwaysAndTheRestOnlyAsTheEasyAddBoxesSay) {
    engine::Table& t = tables.frequencies.table();
    addFrequency(t, "Metro", "3", "851.0125");
    t.Edit();
    t.setString("CallSign", "WPXX123");
    t.setString("Notes", "site 1");
    t.setString("Location", "Hilltop");
    ASSERT_TRUE(t.Post());

    struct Case {
        reftables::EasyAddOptions options;
        const char *channel, *frequency, *callSign, *notes, *location;
    };
    const Case cases[] = {
        {{false, false, false}, "", "", "", "", ""},
        {{true, false, false}, "", "", "WPXX123", "site 1", "Hilltop"},
        {{false, true, true}, "4", "852.0125", "", "", ""},
        {{true, true, true}, "4", "852.0125", "WPXX123", "site 1", "Hilltop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("easy add ") + c.callSign + " / " + c.frequency);
        ASSERT_TRUE(tables.frequencies.table().GoTo(1));
        tables.frequencies.easyAdd = c.options;
        t.Append();
        EXPECT_EQ(t.getString("System"), "Metro");
        EXPECT_EQ(t.getString("Control"), "F");
        EXPECT_EQ(t.getString("Channel"), c.channel);
        EXPECT_EQ(t.getString("Frequency"), c.frequency);
        EXPECT_EQ(t.getString("CallSign"), c.callSign);
        EXPECT_EQ(t.getString("Notes"), c.notes);
        EXPECT_EQ(t.getString("Location"), c.location);
        t.Cancel();
    }
}

TEST_F(Frequencies, EmptyChannelCountsAsZeroAndChainedInsertsCountOn) {
    engine::Table& t = tables.frequencies.table();
    tables.frequencies.easyAdd = {false, true, true};
    addFrequency(t, "Metro", "", "851.0125");
    t.Append(); // remembers the record just posted: channel 0 at 851.0125
    EXPECT_EQ(t.getString("Channel"), "1");
    EXPECT_EQ(t.getString("Frequency"), "852.0125");
    ASSERT_TRUE(t.Post());
    t.Append();
    EXPECT_EQ(t.getString("Channel"), "2");
    EXPECT_EQ(t.getString("Frequency"), "853.0125");
    t.Cancel();
}

TEST_F(Frequencies, FocusGoesToTheFrequencyAfterAnInsertExceptDuringADownload) {
    int focused = 0;
    tables.frequencies.focusFrequency = [&] { ++focused; };
    engine::Table& t = tables.frequencies.table();
    t.Append();
    t.Cancel();
    EXPECT_EQ(focused, 1);
    tables.frequencies.setDownloading(true);
    t.Append();
    t.Cancel();
    EXPECT_EQ(focused, 1);
}

TEST_F(Frequencies, MutualAidChannelAsksAndNoLeavesTheRecordInEditMode) {
    const QString question =
        "question: You entered one of five national police mutual aid channels that is not a "
        "trunked frequency. Do you want to add it anyway?";
    engine::Table& t = tables.frequencies.table();
    for (const char* f : {"866.0125", "866.5125", "867.0125", "868.0125", "867.5125"}) {
        SCOPED_TRACE(f);
        prompter.log.clear();
        prompter.answers = {false};
        t.Append();
        t.setString("Frequency", f);
        EXPECT_FALSE(t.Post());
        EXPECT_EQ(t.state(), engine::Table::State::Insert);
        EXPECT_EQ(prompter.log, QStringList{question});
        prompter.answers = {true};
        EXPECT_TRUE(t.Post());
    }
    EXPECT_EQ(t.RecCount(), 5);

    // Editing a stored record asks as well; other frequencies never ask.
    prompter.log.clear();
    t.First();
    t.Edit();
    t.setString("Frequency", "866.01250");
    prompter.answers = {false};
    EXPECT_FALSE(t.Post());
    EXPECT_EQ(t.state(), engine::Table::State::Edit);
    t.setString("Frequency", "866.0126");
    EXPECT_TRUE(t.Post());
    EXPECT_EQ(prompter.log, QStringList{question});
}

TEST_F(Frequencies, SystemFilterShowsAllForTheAllEntryAndMatchesTheStartOfTheName) {
    engine::Table& t = tables.frequencies.table();
    addFrequency(t, "City North", "1", "851.0125");
    addFrequency(t, "City South", "2", "852.0125");
    addFrequency(t, "County", "1", "853.0125");
    struct Case {
        const char* text;
        long count;
    };
    for (const Case& c : {Case{"***ALL***", 3}, Case{"", 3}, Case{"City", 2}, Case{"Co", 1}, Case{"city", 0},
                          Case{"City South", 1}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(tables.frequencies.applySystemFilter(c.text));
        EXPECT_EQ(t.QueryRecCount(), c.count);
    }
}

TEST_F(Frequencies, DeleteAllInCurrentFilterDeletesOnlyThatSystemAndLeavesTheFilePacked) {
    engine::Table& t = tables.frequencies.table();
    for (const char* f : {"851.0125", "852.0125", "853.0125"})
        addFrequency(t, "Metro", "", f);
    addFrequency(t, "County", "", "460.100");
    tables.frequencies.applySystemFilter("Metro");

    prompter.answers = {false};
    EXPECT_EQ(tables.frequencies.deleteAllInCurrentFilter(), -1);
    EXPECT_EQ(t.RecCount(), 4);

    prompter.log.clear();
    prompter.answers = {true};
    EXPECT_EQ(tables.frequencies.deleteAllInCurrentFilter(), 3);
    EXPECT_EQ(prompter.log,
              (QStringList{"question: Are you sure you want to delete all of these frequency records?",
                           "status: Deleting...", "hide"}));
    EXPECT_FALSE(prompter.statusVisible);
    EXPECT_EQ(t.RecCount(), 1); // packed
    EXPECT_EQ(tables.frequencies.systemFilterText(), "");
    EXPECT_EQ(visible(tables.frequencies, "System"), std::vector<std::string>{"County"});
}

TEST_F(Frequencies, CancelStopsTheBulkDeleteAfterTheRecordInHand) {
    engine::Table& t = tables.frequencies.table();
    for (const char* f : {"851.0125", "852.0125", "853.0125", "854.0125"})
        addFrequency(t, "Metro", "", f);
    prompter.answers = {true};
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.processEventsCalls == 2) p.setCancelRequested(true);
    };
    EXPECT_EQ(tables.frequencies.deleteAllInCurrentFilter(), 2);
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(visible(tables.frequencies, "Frequency"), (std::vector<std::string>{"853.0125", "854.0125"}));
}

TEST_F(Frequencies, ASingleDeletionPacksAndKeepsTheSystemFilter) {
    engine::Table& t = tables.frequencies.table();
    addFrequency(t, "Metro", "1", "851.0125");
    addFrequency(t, "Metro", "2", "852.0125");
    addFrequency(t, "County", "1", "460.1000");
    tables.frequencies.applySystemFilter("Metro");
    t.First();
    t.Delete();
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_FALSE(t.exclusive());
    EXPECT_EQ(t.queryExpression(), "SYSTEM=\"Metro\"");
    EXPECT_EQ(visible(tables.frequencies, "Frequency"), std::vector<std::string>{"852.0125"});
}

// ------------------------------------------------------------------ systems, users, classes

using PackAfterDelete = ReferenceTablesTest;

TEST_F(PackAfterDelete, ADeletedNameCanBeEnteredAgainAndShowsInTheOrderedView) {
    struct Case {
        reftables::ReferenceTable* table;
        const char* field;
    };
    for (const Case& c :
         {Case{&tables.systems, "System"}, Case{&tables.users, "User"}, Case{&tables.classes, "Class"}}) {
        SCOPED_TRACE(c.field);
        engine::Table& t = c.table->table();
        appendRows(t, {{{c.field, "Police"}}, {{c.field, "Fire"}}});
        // A name differing only in case stays out of the unique order.
        appendRows(t, {{{c.field, "POLICE"}}});
        EXPECT_EQ(visible(*c.table, c.field), (std::vector<std::string>{"Fire", "Police"}));
        ASSERT_TRUE(t.LocateField(c.field, "police"));
        ASSERT_EQ(t.getString(c.field), "Police");
        t.Delete();
        EXPECT_FALSE(t.exclusive()) << "packed and reopened shared";
        EXPECT_EQ(t.RecCount(), 2);
        EXPECT_EQ(visible(*c.table, c.field), (std::vector<std::string>{"Fire", "POLICE"}));
        appendRows(t, {{{c.field, "Ambulance"}}});
        EXPECT_EQ(visible(*c.table, c.field), (std::vector<std::string>{"Ambulance", "Fire", "POLICE"}));
    }
}

TEST_F(ReferenceTablesTest, ManualPackRemovesDeletedRecordsAndKeepsTheOrder) {
    engine::Table& t = tables.users.table();
    appendRows(t, {{{"User", "b"}}, {{"User", "a"}}});
    // A deletion made while the rule was off (for example by another program) waits for Pack.
    auto rule = std::move(t.afterDelete);
    t.First();
    t.Delete();
    t.afterDelete = std::move(rule);
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_TRUE(tables.users.pack());
    EXPECT_EQ(t.RecCount(), 1);
    EXPECT_EQ(t.IndexOrder(), t.TagArea("Default"));
    EXPECT_EQ(visible(tables.users, "User"), std::vector<std::string>{"b"});
}

TEST_F(ReferenceTablesTest, NewClassIsWhiteWithPriorityZeroAndAPickedColourIsPostedAtOnce) {
    engine::Table& t = tables.classes.table();
    t.Append();
    EXPECT_EQ(t.getString("Color"), "7");
    EXPECT_EQ(t.getString("Priority"), "0");
    t.setString("Class", "Police");
    ASSERT_TRUE(t.Post());

    ASSERT_TRUE(tables.classes.pickColor(20)); // "Flash RED"
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
    EXPECT_EQ(std::string(reftables::kColorNames[20]), "Flash RED");
    reftables::ClassesTable reread(prompter);
    tables.classes.table().close();
    reread.openAtStart(dir.path().string());
    ASSERT_TRUE(reread.table().LocateField("Class", "POLICE"));
    EXPECT_EQ(reread.table().getInteger("Color"), 20);
}

TEST_F(ReferenceTablesTest, SystemsLookupIgnoresCaseAndATrunkTypePickIsAnEdit) {
    appendRows(tables.systems.table(), {{{"System", "Metro"}}, {{"System", "County"}}});
    ASSERT_TRUE(tables.systems.findSystem("METRO"));
    EXPECT_EQ(tables.systems.table().getString("System"), "Metro");
    EXPECT_FALSE(tables.systems.findSystem("Metr"));
    tables.systems.pickTrunkType(5);
    EXPECT_EQ(tables.systems.table().state(), engine::Table::State::Edit);
    ASSERT_TRUE(tables.systems.table().Post());
    ASSERT_TRUE(tables.systems.findSystem("metro"));
    EXPECT_EQ(tables.systems.table().getInteger("TTType"), 5);
}

TEST(ListPositions, TrunkTypeColourAndTheTypeDependentView) {
    struct TypeCase {
        const char* text;
        int position;
        reftables::TypeStuff view;
    };
    for (const auto& c : {TypeCase{"", -1, {false, false}}, TypeCase{"0", 0, {false, false}},
                          TypeCase{" 1", 1, {true, false}}, TypeCase{"2", 2, {false, false}},
                          TypeCase{"4", 4, {false, true}}, TypeCase{"5", 5, {false, true}},
                          TypeCase{"8", 8, {false, false}}, TypeCase{"9", -1, {false, false}},
                          TypeCase{"-1", -1, {false, false}}, TypeCase{"x", -1, {false, false}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reftables::trunkTypePosition(c.text), c.position);
        EXPECT_EQ(reftables::ShowTypeStuff(c.position), c.view);
    }
    EXPECT_STREQ(reftables::kTrunkTypes[0], reftables::kTrunkTypes[2]);

    struct ColorCase {
        const char* text;
        int position;
    };
    for (const auto& c : {ColorCase{"", 0}, ColorCase{"7", 7}, ColorCase{"31", 31}, ColorCase{"32", -1},
                          ColorCase{"-3", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reftables::colorPosition(c.text), c.position);
    }
    EXPECT_STREQ(reftables::kColorNames[16], "Flash BLACK");
    EXPECT_STREQ(reftables::kColorNames[31], "Flash BRIGHTWHITE");
}
