// Mass change and bulk delete over the talkgroup database: which records change, in what order,
// the questions, Cancel, and the index order afterwards.
#include "talkgroup_database_fixture.h"

#include "core/mass_change.h"
#include "tools/talkgroup_id.h"

using namespace qv;
using core::BulkRecords;
using core::MassChangeOptions;
using V = std::vector<std::string>;

namespace {
// Joins a `BulkRecords` to the table and the scripted prompter of the base fixture, which exist
// before `bulk` is built because bases are constructed first. A test adds records, fills `options`
// and `prompter.answers`, runs one bulk call, then reads the columns and the prompter's log.
struct MassChange : test::TalkgroupDatabaseFixture {
    BulkRecords bulk{t, prompter};
    MassChangeOptions options;
    // Stays -1 until the chooser runs, so a count that was never shown cannot pass for a count of
    // zero.
    long shownCount = -1;

    void SetUp() override {
        TalkgroupDatabaseFixture::SetUp();
        // Takes the place of the options window. It reads `options` when it is called, so a test
        // can change them between runs without installing a new chooser.
        bulk.chooseOptions = [this](long count) -> std::optional<MassChangeOptions> {
            shownCount = count;
            return options;
        };
    }
    // `n` records of `system`, talkgroups 1..n, appended in that (file) order.
    void addMany(int n, const std::string& system, int firstTalkgroup = 1) {
        std::vector<std::map<std::string, std::string>> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({{"System", system}, {"Talkgroup", std::to_string(firstTalkgroup + i)}});
        add(rows);
    }
};
} // namespace

// The talkgroups go in shuffled, and `Channel` is then read back in file order. Numbering in file
// order gives record 1 the 5 and record 12 the 16; numbering in Default order would give talkgroup
// n the number n + 4, so the column would begin 13, 7, 16, 5.
TEST_F(MassChange, RenumbersVisibleRecordsInFileOrderAndRestoresTheOrder) {
    // File order differs from the Default order (System, TalkgroupS), so the numbering shows which was used.
    for (const char* tg : {"9", "3", "12", "1", "7", "5", "11", "2", "8", "4", "10", "6"})
        add({{{"System", "Metro"}, {"Talkgroup", tg}}});
    // Lies outside the filter and has a channel of its own, which must still be 1 at the end.
    add({{{"System", "Other"}, {"Talkgroup", "99"}, {"Channel", "1"}}});
    ASSERT_TRUE(t.Query("System=\"Metro\""));
    const int order = t.IndexOrder();
    // An index has to be in force here, or there would be no order for the run to leave and come
    // back to.
    ASSERT_GT(order, 0);
    options.renumberFrom = 5;
    prompter.answers = {true};

    const auto r = bulk.changeVisible();
    EXPECT_EQ(shownCount, 12);
    EXPECT_EQ(r.records, 12);
    EXPECT_EQ(column("Channel"), (V{"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "1"}));
    EXPECT_EQ(prompter.log.first(), "question: Are you sure you want to change all of these records?");
    EXPECT_EQ(prompter.log.last(), "hide");
    // The progress bar is scaled to the 12 records in the filter, not the 13 in the table.
    EXPECT_EQ(prompter.progressMaximum, 12);
    EXPECT_EQ(prompter.progressPosition, 12);
    EXPECT_EQ(t.IndexOrder(), order) << "no restoreOrder set: the order in force before";
}

// Changing the very field the filter tests takes records out of the filter while the loop is
// running. A loop that simply steps on through the filtered records could skip a neighbour or meet
// a record twice, so both the count and each value are checked.
TEST_F(MassChange, RecordsLeavingTheFilterAreAllChangedOnce) {
    addMany(5, "Metro");
    addMany(2, "State", 50);
    // These two come after the State records in the file, so the filtered records are not one
    // unbroken run: 5 + 2 = 7 must change.
    add({{{"System", "Metro"}, {"Talkgroup", "1048576"}}, {{"System", "Metro"}, {"Talkgroup", "100"}}});
    // Every record leaves a system filter when its system changes.
    ASSERT_TRUE(t.Query("System=\"Metro\""));
    options.system = "County";
    prompter.answers = {true};
    EXPECT_EQ(bulk.changeVisible().records, 7);
    EXPECT_EQ(column("System"),
              (V{"County", "County", "County", "County", "County", "State", "State", "County", "County"}));
    EXPECT_EQ(t.QueryRecCount(), 0);

    // Some stay and some leave: 1048576 is 100000 in hexadecimal and still begins with 1, 100 is
    // 0064 and leaves. The one that stays is converted once, not again after the other leaves.
    ASSERT_TRUE(t.Query("Talkgroup=\"1\""));
    // Drops the County setting, so that the second run changes talkgroups only.
    options = {};
    options.talkgroupConversion = int(tools::TalkgroupConversion::DecimalToHex);
    prompter.answers = {true};
    EXPECT_EQ(bulk.changeVisible().records, 3);
    // Talkgroups 1, 1048576 and 100 match the filter and become 0001, 100000 and 0064. Had 100000
    // been converted a second time, it would read 186A0.
    EXPECT_EQ(column("Talkgroup"), (V{"0001", "2", "3", "4", "5", "50", "51", "100000", "0064"}));
    EXPECT_EQ(column("TalkgroupS"),
              (V{"00000000001", "00000000002", "00000000003", "00000000004", "00000000005", "00000000050",
                 "00000000051", "00000100000", "00000000064"}))
        << "the record rules ran on every post";
}

// The flag goes up during the third `processEvents` call, and three records come out changed: the
// record in hand is finished and counted, and the fourth is not begun.
TEST_F(MassChange, CancelAfterTheFirstRecordsLeavesTheRestUntouched) {
    addMany(1000, "Metro");
    options.service = "Fire";
    options.renumberFrom = 1;
    prompter.answers = {true};
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.processEventsCalls == 3) p.setCancelRequested(true);
    };
    const auto r = bulk.changeVisible();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.records, 3);
    const V service = column("Service"), channel = column("Channel");
    EXPECT_EQ(V(service.begin(), service.begin() + 4), (V{"Fire", "Fire", "Fire", ""}));
    EXPECT_EQ(std::count(service.begin(), service.end(), "Fire"), 3);
    // The numbering stops with the other changes: 1000 - 3 = 997 channels stay blank.
    EXPECT_EQ(std::count(channel.begin(), channel.end(), ""), 997);
    EXPECT_FALSE(prompter.statusVisible);
    // Cancelling must not leave a record open for editing.
    EXPECT_EQ(t.state(), engine::Table::State::Browse);

    // The next run starts with the flag cleared.
    prompter.onProcessEvents = nullptr;
    prompter.answers = {true};
    EXPECT_EQ(bulk.changeVisible().records, 1000);
}

// Sets many options in a single pass over two records, one whose talkgroup can be converted and
// one whose talkgroup cannot, to show that a refused conversion holds back nothing else.
TEST_F(MassChange, EveryRowOfTheWindowAndTheTalkgroupConversion) {
    add({{{"System", "Metro"}, {"Talkgroup", "1234"}}, {{"System", "Metro"}, {"Talkgroup", "ABC-1"}}});
    options.system = "State";
    options.user = "City";
    options.cls = "Police";
    options.service = "Dispatch";
    options.notes = "night shift";
    options.bank = "A";
    // A negative start counts upwards like any other: record 1 gets -2 and record 2 gets -1.
    options.renumberFrom = -2;
    options.lockout = true;
    options.date = "3/5/24";
    options.customText = "red";
    options.customNumber = "12.5";
    options.customLog = true;
    // 1234 = 9 * 128 + 10 * 8 + 2, which is written 09-102.
    options.talkgroupConversion = int(tools::TalkgroupConversion::DecimalToAfs);
    options.beepAlert = true;
    prompter.answers = {true};
    ASSERT_EQ(bulk.changeVisible().records, 2);
    // `getString` reads the current record, so the cursor is put on record 1 before the fields are
    // compared.
    t.GoTo(1);
    for (auto [field, value] : {std::pair{"System", "State"},
                                {"User", "City"},
                                {"Class", "Police"},
                                {"Service", "Dispatch"},
                                {"Notes", "night shift"},
                                {"Bank", "A"},
                                {"Channel", "-2"},
                                {"Lockout", "T"},
                                {"Date", "03/05/2024"},
                                {"CustomTXT", "red"},
                                {"CustomNum", "12.50000"},
                                {"CustomLog", "T"},
                                {"Talkgroup", "09-102"},
                                {"BeepAlert", "T"}})
        EXPECT_EQ(t.getString(field), value) << field;
    EXPECT_EQ(field(2, "Talkgroup"), "ABC-1") << "a talkgroup the conversion refuses stays";
    EXPECT_EQ(field(2, "Channel"), "-1");
    EXPECT_EQ(field(2, "Bank"), "A") << "the other changes still apply";
    // The status line shows the talkgroup as it stands after the conversion, or the old text where
    // the conversion was refused.
    EXPECT_TRUE(prompter.log.contains("status: 09-102"));
    EXPECT_TRUE(prompter.log.contains("status: ABC-1"));

    // The row on with no conversion chosen, and every box off: posted all the same.
    options = {};
    options.talkgroupConversion = -1;
    prompter.answers = {true};
    ASSERT_EQ(bulk.changeVisible().records, 2);
    EXPECT_EQ(column("Talkgroup"), (V{"09-102", "ABC-1"}));
}

// Goes through the ways a run can end before it touches a record: no options chosen, No to the
// question, and a value that is refused. Comparing the bytes of the whole file at the end covers
// every one of them at once.
TEST_F(MassChange, NothingChangedWithoutOkYesOrAGoodValue) {
    add({{{"System", "Metro"}, {"Talkgroup", "1"}}});
    const auto before = test::readBytes(t.path());
    bulk.chooseOptions = [](long) { return std::nullopt; };
    EXPECT_FALSE(bulk.changeVisible().ran);
    EXPECT_TRUE(prompter.log.isEmpty()) << "Cancel in the window asks nothing";

    bulk.chooseOptions = [this](long) { return options; };
    options.system = "X";
    prompter.answers = {false};
    EXPECT_FALSE(bulk.changeVisible().ran);

    // The first pair has month 13 and day 45 beside a good number. The other two fail on the
    // number, and 123456 shows that being numeric is not enough.
    for (auto [date, number] : {std::pair{"13/45/2024", "1"}, {"", "abc"}, {"", "123456"}}) {
        // Without this, the entries of the run before would be counted in the size check below.
        prompter.log.clear();
        options.date = date;
        options.customNumber = number;
        EXPECT_FALSE(bulk.changeVisible().ran) << date << " " << number;
        ASSERT_EQ(prompter.log.size(), 1);
        EXPECT_TRUE(prompter.log[0].startsWith("message: "))
            << "refused before the question, no record touched";
    }
    EXPECT_EQ(test::readBytes(t.path()), before);
    EXPECT_EQ(core::expandTwoDigitYear("12/31/99"), "12/31/1999");
    EXPECT_EQ(core::expandTwoDigitYear("1/2/49"), "1/2/2049");
    EXPECT_EQ(core::expandTwoDigitYear("01/02/2003"), "01/02/2003");
}

// The selection is a list of record numbers, and its order decides the numbering: record 4 gets 1,
// record 2 gets 2 and record 5 gets 3. Records 1 and 3 stay as they were.
TEST_F(MassChange, SelectedRowsInSelectionOrder) {
    addMany(5, "Metro");
    EXPECT_FALSE(bulk.changeSelected({}).ran);
    EXPECT_EQ(prompter.log, QStringList{"message: Please select 1 or more rows first."});
    const int order = t.IndexOrder();
    options.renumberFrom = 1;
    options.system = "Zulu"; // moves the records in the Default order while the loop runs
    prompter.answers = {true};
    prompter.log.clear();
    const auto r = bulk.changeSelected({4, 2, 5});
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(shownCount, 3);
    EXPECT_EQ(prompter.log.first(),
              "question: Are you sure you want to Change All of these Selected records?");
    EXPECT_EQ(prompter.log[1], "status: Changing...");
    EXPECT_EQ(column("Channel"), (V{"", "2", "", "1", "3"}));
    EXPECT_EQ(column("System"), (V{"Metro", "Zulu", "Metro", "Zulu", "Zulu"}));
    EXPECT_EQ(t.IndexOrder(), order);
}

TEST_F(MassChange, DeleteAllVisible) {
    addMany(4, "Metro");
    addMany(2, "State", 10);
    ASSERT_TRUE(t.Query("System=\"Metro\""));
    int cleared = 0;
    bulk.clearFilters = [&] { ++cleared; };
    // No answer has been scripted yet, and the run counts that as a No. The final `cleared` of 1
    // also shows that this refused run did not clear the filters.
    EXPECT_FALSE(bulk.deleteVisible().ran);
    EXPECT_EQ(prompter.log, QStringList{"question: Are you sure you want to delete all of these records?"});

    t.SetDeleted(false); // deleted records shown: a deletion does not move the cursor
    t.GoTo(1);
    // Record 1 is deleted beforehand, so of the four Metro records only three are left to delete
    // and count.
    t.Delete();
    prompter.answers = {true};
    const auto r = bulk.deleteVisible();
    EXPECT_EQ(r.records, 3);
    EXPECT_TRUE(prompter.log.contains("status: Deleting..."));
    EXPECT_EQ(cleared, 1);
    // Records 1 to 4 are Metro and must be marked; 5 and 6 are State, outside the filter, and must
    // not be.
    for (long recno = 1; recno <= 6; ++recno) {
        t.GoTo(recno);
        EXPECT_EQ(t.Deleted(), recno <= 4) << recno;
    }
}

// Cancel comes with the first `processEvents` call, when record 3, the first of the selection, is
// already deleted. Records 1 and 5 are never reached.
TEST_F(MassChange, DeleteSelectedStopsAtCancel) {
    addMany(5, "Metro");
    EXPECT_FALSE(bulk.deleteSelected({}).ran);
    EXPECT_EQ(prompter.log, QStringList{"message: Please select 1 or more rows first."});
    prompter.answers = {true};
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) { p.setCancelRequested(true); };
    const auto r = bulk.deleteSelected({3, 1, 5});
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.records, 1);
    // Deleting only marks a record: the table still holds 5, while the filtered count leaves the
    // marked one out and gives 4.
    EXPECT_EQ(t.RecCount(), 5);
    EXPECT_EQ(t.QueryRecCount(), 4);
    t.SetDeleted(false);
    t.GoTo(3);
    EXPECT_TRUE(t.Deleted());
}
