// The reference tables as other programs meet them: open shared while the program runs, so the
// command-line tool reads them; and tables an earlier start left in its working folder, offered
// once for the move into the data folder.
#include "support/process.h"
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "reftables/earlier_tables.h"
#include "reftables/reference_tables.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using reftables::EarlierTables;

namespace {

// The tool runs as a separate process while `tables` is still in scope here, so it has to open a
// file that this process holds open.
TEST(SharedTables, TheCommandLineToolReadsThemWhileTheyAreOpen) {
    test::TempDir dir;
    core::ScriptedPrompter prompter;
    reftables::ReferenceTables tables(prompter);
    tables.openAll(dir.path().string());
    tables.systems.table().Append();
    tables.systems.table().setString("System", "Metro");
    // The record must be posted first: another process can read just what has reached the file,
    // not an edit pending in this one.
    ASSERT_TRUE(tables.systems.table().Post());
    const auto r =
        test::runProcess({QV_CLI_PATH, "dbf-query", dir.file("QVSYSTMS.DBF"), "--fields", "System"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Metro"), std::string::npos) << r.out;
}

// `dir` must stay the first member, because the folders and the settings file after it take their
// paths from it as they are initialised.
struct EarlierTablesOffer : ::testing::Test {
    test::TempDir dir;
    QString old = QString::fromStdString(dir.file("home")), data = QString::fromStdString(dir.file("data"));
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;

    void SetUp() override {
        QDir().mkpath(old);
        QDir().mkpath(data);
        // A local object, so the tables are closed when SetUp returns and the offer works on files
        // that nobody holds open.
        reftables::ReferenceTables tables(prompter);
        tables.openAll(old.toStdString());
        tables.users.table().Append();
        tables.users.table().setString("User", "Fire Dept");
        ASSERT_TRUE(tables.users.table().Post());
        QDir().mkpath(old + "/Snapshots");
    }
    EarlierTables offer() {
        // The same folder is passed twice on purpose: it must lead to one question, not two.
        return reftables::offerToMoveEarlierTables({old, old}, data, settings, prompter);
    }
};

TEST_F(EarlierTablesOffer, YesMovesTablesAndSnapshotsWhole) {
    prompter.answers = {true};
    EXPECT_EQ(offer(), EarlierTables::Moved);
    EXPECT_EQ(prompter.log.size(), 1) << "one question for the one folder";
    EXPECT_TRUE(reftables::referenceTableFiles(old).isEmpty());
    // Four tables, each a DBF with its CDX index, make eight files.
    EXPECT_EQ(reftables::referenceTableFiles(data).size(), 8);
    EXPECT_TRUE(QFileInfo(data + "/Snapshots").isDir());
    // The moved tables open with their records.
    reftables::ReferenceTables tables(prompter);
    tables.openAll(data.toStdString());
    EXPECT_EQ(tables.users.table().RecCount(), 1);
}

TEST_F(EarlierTablesOffer, NoIsAskedOnceAndLeavesEverythingWhereItIs) {
    // No answer is scripted here, and the offer comes back as declined. The second call uses the
    // same settings store and must return None without adding to the log.
    EXPECT_EQ(offer(), EarlierTables::Declined);
    EXPECT_EQ(offer(), EarlierTables::None) << "not asked again";
    EXPECT_EQ(prompter.log.size(), 1);
    EXPECT_EQ(reftables::referenceTableFiles(old).size(), 8);
    EXPECT_TRUE(reftables::referenceTableFiles(data).isEmpty());
}

TEST_F(EarlierTablesOffer, NothingIsAskedWhenTheDataFolderHasTablesOrIsTheSameFolder) {
    EXPECT_EQ(reftables::offerToMoveEarlierTables({old}, old, settings, prompter), EarlierTables::None);
    // Opening creates the tables in the data folder, so the offer finds that place taken and gives
    // up before asking.
    reftables::ReferenceTables tables(prompter);
    tables.openAll(data.toStdString());
    EXPECT_EQ(offer(), EarlierTables::None);
    EXPECT_TRUE(prompter.log.isEmpty());
}

TEST_F(EarlierTablesOffer, AFailedCopyLeavesTheTablesWhereTheyWere) {
    // A file already in the way of one copy: the copies made before it are taken back.
    std::filesystem::create_directory(dir.file("data/QVUSERS.DBF"));
    prompter.answers = {true};
    EXPECT_EQ(offer(), EarlierTables::Failed);
    EXPECT_EQ(reftables::referenceTableFiles(old).size(), 8);
    // The directory named QVUSERS.DBF is still there but does not count as a table file, so an
    // empty list means the copies made before the failure are gone.
    EXPECT_TRUE(reftables::referenceTableFiles(data).isEmpty());
    EXPECT_TRUE(prompter.log.last().contains("could not be moved"));
}

} // namespace
