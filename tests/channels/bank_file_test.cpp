// Bank files: the name New proposes, the layout Open accepts, the unique tag, Save As and the
// record rules (Easy Add, pack after a single deletion).
#include "bank_fixture.h"

#include "core/talkgroup_file.h"

#include <QFile>
#include <QFileInfo>

namespace qv::channels::test {
namespace {

using BankFile_ = BankFixture;

// SetUp has already made CHFILE1.DBF, so once 2 and 3 exist the first free number is 4.
TEST_F(BankFile_, NewProposesTheFirstFreeNumberAndWritesTheStartupKeys) {
    // createBankFile puts the files on disk without opening them, which is why the startup key and
    // the caption checked below still name CHFILE1.DBF.
    for (const char* n : {"CHFILE2.DBF", "CHFILE3.DBF"})
        ASSERT_TRUE(createBankFile(path(n), prompter));
    EXPECT_EQ(proposeBankFileName(QString::fromStdString(dir.path().string())), "CHFILE4.DBF");
    EXPECT_EQ(settings.ReadString("Channel Manager Startup File", "Table Name", ""), "CHFILE1.DBF");
    EXPECT_EQ(file.caption(), "Channel Manager - CHFILE1.DBF");
    const auto& fs = table().fields();
    ASSERT_EQ(fs.size(), 20u);
    EXPECT_EQ(table().tags().at(0).expression, kBankTagExpression);
    EXPECT_TRUE(table().tags().at(0).unique);
}

// Acceptance goes by field count and field types. One field too many fails, and so does a logical
// fourth field in a table of the right length, while a renamed ninth field of another width
// passes.
TEST_F(BankFile_, OpenRefusesOtherLayoutsAndKeepsTheOpenFile) {
    auto layout = [] { return bankFileLayout(); };
    auto with21 = layout();
    with21.push_back({"Extra", 'C', 5, 0});
    auto logicalFourth = layout();
    logicalFourth[3] = {"Frequency", 'L', 1, 0};
    auto renamed = layout(); // names and widths are not what the check looks at
    renamed[8] = {"Notes", 'C', 30, 0};
    ASSERT_EQ(core::createTable(dir.file("A21.DBF"), with21), 0);
    ASSERT_EQ(core::createTable(dir.file("L4.DBF"), logicalFourth), 0);
    ASSERT_EQ(core::createTable(dir.file("NOTAG.DBF"), renamed), 0);

    EXPECT_FALSE(file.openFile(path("A21.DBF")));
    EXPECT_FALSE(file.openFile(path("L4.DBF")));
    // The prompter's log accumulates over the test, so a count of 2 means one message for each
    // refused file.
    EXPECT_EQ(prompter.log.count("message: Not a Channel Manager File."), 2);
    EXPECT_EQ(table().fileName(), "CHFILE1.DBF") << "the file open before stays open";

    // createTable was given fields and no tag, so this open has to build the index itself before
    // the rows can be shown in order.
    ASSERT_TRUE(file.openFile(path("NOTAG.DBF")));
    EXPECT_GT(table().IndexOrder(), 0) << "a file without its tag gets it built";
    EXPECT_EQ(table().tags().at(0).name, "DEFAULT");
}

// The key joins channel and mode. "5 BNK" and "5 FM" are therefore different keys and both show,
// while the second "5 FM" repeats the first and the row posted earlier keeps the place.
TEST_F(BankFile_, TheUniqueTagHidesARepeatedChannelAndModeAndCountsIt) {
    add({5, "FM", "FIRST"});
    add({5, "FM", "SECOND"});
    add({5, "BNK", "LABEL"});
    add({3, "AM", "THREE"});
    EXPECT_EQ(shown(), (std::vector<std::string>{"3 AM THREE", "5 BNK LABEL", "5 FM FIRST"}));
    // Four rows were posted and three are shown; the fourth is still a record in the file, only
    // absent from the index.
    EXPECT_EQ(file.hiddenRowCount(), 1);
}

TEST_F(BankFile_, SaveAsTextOrCopyAndTheRefusalOntoItself) {
    add({1, "FM", "ONE", 151.0});
    // The comparison with the open file ignores case, and the next call shows that it is made
    // after a missing extension has been filled in.
    EXPECT_EQ(file.saveAs(path("chfile1.dbf"), 0), BankFile::SaveAsResult::Refused);
    EXPECT_EQ(file.saveAs(path("chfile1"), 0), BankFile::SaveAsResult::Refused);
    EXPECT_TRUE(prompter.log.contains("message: Cannot copy file to itself."));

    // The second argument picks the format: 1 writes text and adds .CSV, 0 copies the table and
    // adds .DBF. A text export leaves the open file as it was, but a copy becomes the open file
    // and the one remembered for startup.
    EXPECT_EQ(file.saveAs(path("EXPORT"), 1), BankFile::SaveAsResult::WroteText);
    QFile csv(path("EXPORT.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("\"ONE\""));
    EXPECT_EQ(table().fileName(), "CHFILE1.DBF");

    EXPECT_EQ(file.saveAs(path("COPY"), 0), BankFile::SaveAsResult::CopiedDbf);
    EXPECT_EQ(table().fileName(), "COPY.DBF");
    EXPECT_EQ(file.caption(), "Channel Manager for  - COPY.DBF");
    EXPECT_EQ(settings.ReadString("Channel Manager Startup File", "Table Name", ""), "COPY.DBF");
    EXPECT_EQ(table().QueryRecCount(), 1);
}

TEST_F(BankFile_, StartupReopensTheRememberedFile) {
    add({1, "FM"});
    // A second BankFile shares only the settings with the first, so it can find the file only
    // through the name that newFile stored in SetUp.
    BankFile again(settings, prompter);
    again.openStartupFile();
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.table().QueryRecCount(), 1);
    settings.WriteString("Channel Manager Startup File", "Table Name", "GONE.DBF");
    BankFile none(settings, prompter);
    none.openStartupFile();
    EXPECT_FALSE(none.isOpen());
}

// Values are remembered at Post and filled in at Append. Posting channel 17 therefore makes the
// next new row 18, and the delay flag and amount come along.
TEST_F(BankFile_, EasyAddNumbersTheNextChannelAndRemembersPostedValues) {
    rules.setChecked(CalculateNextChannel, true);
    rules.setChecked(RememberDelay, true);
    table().Append();
    EXPECT_EQ(table().getInteger("Channel"), 1) << "nothing posted yet";
    EXPECT_FALSE(table().getBool("Delay"));
    EXPECT_EQ(table().getInteger("DelayAmt"), 0) << "the remembered amount starts at 0";
    table().setInteger("Channel", 17);
    table().setBool("Delay", true);
    table().setInteger("DelayAmt", -5);
    table().Post();
    table().Append();
    EXPECT_EQ(table().getInteger("Channel"), 18);
    EXPECT_TRUE(table().getBool("Delay"));
    EXPECT_EQ(table().getInteger("DelayAmt"), -5);
    // Cancel drops the row proposed as 18 without posting it, so the remembered channel is still
    // 17 for the last check.
    table().Cancel();

    ChannelRules reopened(settings); // the checks are stored at once, each under its own name
    EXPECT_TRUE(reopened.checked(CalculateNextChannel));
    EXPECT_FALSE(reopened.checked(RememberMode));

    // Busy switches off both halves of Easy Add: the new row starts with an empty channel, and
    // posting 300 leaves the memory at 17.
    rules.busy = true; // a download writes its own values and is not remembered
    table().Append();
    EXPECT_TRUE(table().isEmpty("Channel"));
    table().setInteger("Channel", 300);
    table().Post();
    EXPECT_EQ(easyAddMemory().channel, 17);
}

TEST_F(BankFile_, ASingleDeletionIsPackedAtOnce) {
    add({1, "FM", "ONE"});
    const long two = add({2, "FM", "TWO"});
    add({3, "FM", "THREE"});
    table().GoTo(two);
    // Delete reaches file.pack() through the packAfterDelete hook set by the fixture. Packing
    // closes the gap, so record numbers taken before it, such as the one for THREE, no longer
    // hold.
    table().Delete();
    EXPECT_EQ(table().RecCount(), 2) << "the deleted row left the file";
    EXPECT_EQ(shown(), (std::vector<std::string>{"1 FM ONE", "3 FM THREE"}));
}

} // namespace
} // namespace qv::channels::test
