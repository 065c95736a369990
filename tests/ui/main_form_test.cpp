// The main window driven by objectName, headless: defaults, filters, counts, deleted records,
// opening files, the grid's stored layout, and the second instance.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "exchange/grp_export.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main/main_form.h"
#include "ui/main/record_panel.h"
#include "ui/main/single_instance.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/table_model.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

using namespace qv;
using engine::Table;

namespace {

// Starts a real main window on a temporary directory. The form is not made in SetUp() but in
// start(), so a test can first store settings or create the database that the window finds when it
// opens.
struct MainWindow : ::testing::Test {
    test::TempDir dir;
    QString iniPath = QString::fromStdString(dir.file("settings.ini"));
    std::unique_ptr<core::SettingsStore> settings = std::make_unique<core::SettingsStore>(iniPath);
    core::ScriptedPrompter prompter;
    // Declared before the form, so they are destroyed after it; the form reaches them through the
    // functions passed in start().
    Table systems, users, classes; // reference tables of one field each
    std::unique_ptr<ui::TMainForm> form;

    void SetUp() override {
        for (auto [t, name, field] :
             {std::tuple{&systems, "SYS.DBF", "System"}, std::tuple{&users, "USR.DBF", "User"},
              std::tuple{&classes, "CLS.DBF", "Class"}}) {
            // createTable() returns 0 on success. A failed ASSERT in SetUp() keeps the test body
            // from running.
            ASSERT_EQ(core::createTable(dir.file(name), {{field, 'C', 20, 0}}), 0);
            t->setPath(dir.file(name));
            t->open();
        }
        // The filter list takes its users from here, while the records made below have users of
        // their own: Town is in a record but not in this table.
        for (const char* u : {"City", "County", "Circus"}) {
            users.Append();
            users.setString("User", u);
            users.Post();
        }
    }
    void TearDown() override {
        // The form may be missing, either because the test never started it or because it has
        // already destroyed it to check what was stored.
        if (form) form->close();
    }

    // A talkgroup database with three records, one of each user.
    QString makeDatabase(const char* name = "QVFILE1.DBF") {
        const std::string path = dir.file(name);
        // EXPECT is used because an ASSERT needs a function that returns void.
        EXPECT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
        Table t;
        t.setPath(path);
        t.open();
        const char* rows[][3] = {
            {"Metro", "100", "City"}, {"Metro", "200", "County"}, {"State", "300", "Town"}};
        for (auto& r : rows) {
            t.Append();
            t.setString("System", r[0]);
            t.setString("Talkgroup", r[1]);
            t.setString("User", r[2]);
            t.Post();
        }
        return QString::fromStdString(path);
    }
    // Stores the path as the window reads it at start: the directory with a trailing slash, and
    // the file name apart. It must be called before start().
    void remember(const QString& path) {
        QFileInfo info(path);
        settings->WriteString("Startup File", "Directory", info.absolutePath() + "/");
        settings->WriteString("Startup File", "Table Name", info.fileName());
    }
    void start() {
        form = std::make_unique<ui::TMainForm>(*settings, prompter);
        // The reference tables are handed over before the window is shown, and as functions that
        // return the table instead of the tables themselves.
        form->setReferenceTables(
            {[this] { return &systems; }, [this] { return &users; }, [this] { return &classes; }});
        form->show();
        // Lets the events queued by showing the window run, so that the checks see its settled
        // state.
        QApplication::processEvents();
    }
    template <typename T> T* find(const char* name) {
        T* w = form->findChild<T*>(name);
        // A wrong name is recorded as a failure with the name in it, but the null pointer is still
        // returned to the caller.
        EXPECT_TRUE(w) << name;
        return w;
    }
    // In these tests panel 1 holds the filter, 2 the caption of the count, 3 the count as shown
    // (total), and 4 the mark of a deleted record.
    QString panel(int i) {
        return find<QLabel>(QString("StatusPanel%1").arg(i).toUtf8().constData())->text();
    }
};

} // namespace

TEST_F(MainWindow, FreshMachineDefaults) {
    start();

    // The designed 600x450 is too small for the toolbar: the first start is larger (and centred).
    EXPECT_GE(form->width(), 600);
    EXPECT_GE(form->height(), 450);
    EXPECT_EQ(form->windowTitle(), "Quorvane for Windows");
    EXPECT_TRUE(find<QToolButton>("RecordViewButton")->isChecked());
    EXPECT_TRUE(form->Panel1->isVisible());
    // Without a file, the commands and filters that need one are off, and the download command's
    // text tells the user what to do first.
    EXPECT_FALSE(form->Table1().isOpen());
    EXPECT_FALSE(form->action(ui::Command::Pack)->isEnabled());
    EXPECT_FALSE(find<QComboBox>("SystemFilterComboBox")->isEnabled());
    EXPECT_EQ(form->action(ui::Command::DownloadTrunkedData)->text(),
              "&Download Trunked Data from Scanner...(Use FILE|NEW or FILE|OPEN first)");
    EXPECT_EQ(
        settings->ReadString("Custom Index", "Default", "Upper(System) + Upper(Bank) + Upper(Str(Channel))"),
        "Upper(System) + Upper(Bank) + Upper(Str(Channel))");
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
}

// The Options window shows what the GRP.TXT export will do, also before anything is stored.
TEST_F(MainWindow, OptionsShowTheExportIdSettingTheExportUses) {
    // The empty string stands for "nothing stored" and has to come first, because the settings
    // object is shared by the three rounds and a stored value stays.
    for (const char* stored : {"", "0", "1"}) {
        if (*stored) settings->WriteBool("*GRP.TXT Export", "Export ID As Decimal", *stored == '1');
        ui::TOptionsDialogBox options(*settings);
        // The window is compared with the export's own reader, so the two cannot drift apart in
        // their default. The next check pins that default: on unless 0 was stored.
        EXPECT_EQ(options.ExportIDAsDecimalCheckBox->isChecked(),
                  exchange::GrpOptions::read(*settings).exportIdAsDecimal)
            << "stored: '" << stored << "'";
        EXPECT_EQ(options.ExportIDAsDecimalCheckBox->isChecked(), *stored != '0')
            << "stored: '" << stored << "'";
    }
}

TEST_F(MainWindow, FilterRowBuildsTheExpressionAndCounts) {
    remember(makeDatabase());
    start();
    ASSERT_TRUE(form->Table1().isOpen());
    EXPECT_EQ(form->windowTitle(), "Quorvane for Windows - QVFILE1.DBF");
    // A filter on ***ALL*** appears as an empty string in the expression.
    EXPECT_EQ(panel(1), "SYSTEM=\"\"AND USER=\"\"AND CLASS=\"\"");
    EXPECT_EQ(panel(2), "Number of Records:");
    EXPECT_EQ(panel(3), "3 (3)");
    auto* user = find<QComboBox>("UserFilterComboBox");
    EXPECT_EQ(user->count(), 4) << "***ALL*** and the three users";
    user->lineEdit()->clear();
    // The text is typed key by key, as a user would, and the filter follows without Enter. Of
    // City, County and Town only City begins with "Ci", so 1 of 3 remains.
    QTest::keyClicks(user->lineEdit(), "Ci");
    EXPECT_EQ(panel(1), "SYSTEM=\"\"AND USER=\"Ci\"AND CLASS=\"\"");
    EXPECT_EQ(panel(3), "1 (3)") << "begins with Ci, case as typed";
    EXPECT_EQ(form->DBGrid2->model()->rowCount(), 1);
    user->lineEdit()->clear();
    // The same letters in lower case match nothing, since the comparison respects case.
    QTest::keyClicks(user->lineEdit(), "ci");
    EXPECT_EQ(panel(3), "0 (3)");
    form->ClearFilters1Click();
    EXPECT_EQ(panel(3), "3 (3)");
    EXPECT_EQ(user->currentText(), "***ALL***");
}

TEST_F(MainWindow, DeletedRecordsCountShowAndPack) {
    remember(makeDatabase());
    start();
    auto* grid = form->DBGrid2;
    grid->setCurrentIndex(grid->model()->index(1, 0));
    // The record number is noted before the delete, because the record then leaves the grid and
    // its row no longer leads to it.
    const long doomed = form->Table1().RecNo();
    prompter.answers = {true};
    form->DBNavigator1->button(ui::DBNavigator::Delete)->click();
    EXPECT_TRUE(prompter.log.contains("question: Delete record?"));
    // Deleting marks the record without removing it: it is hidden, so 2 are shown, but the total
    // stays 3.
    EXPECT_EQ(panel(3), "2 (3)");
    form->action(ui::Command::ShowDeletedRecords)->trigger();
    EXPECT_EQ(panel(3), "3 (3)");
    // Moving the table directly does not go through the window, so syncFromTable() is called to
    // bring the panels up to date.
    form->Table1().GoTo(doomed);
    form->syncFromTable();
    EXPECT_EQ(panel(4), "Deleted");
    // The command is a toggle; this second use hides the deleted record again before the pack.
    form->action(ui::Command::ShowDeletedRecords)->trigger();
    prompter.answers = {true};
    form->action(ui::Command::Pack)->trigger();
    // The pack removes the marked record for good, so the total drops to 2 as well.
    EXPECT_EQ(panel(3), "2 (2)");
    EXPECT_FALSE(form->Table1().exclusive()) << "shared again after the pack";
}

TEST_F(MainWindow, OpenRefusesForeignFilesAndUpgradesOldOnes) {
    remember(makeDatabase());
    start();
    auto old = core::talkgroupLayout();
    // The first 15 fields of the present layout stand in for an older file. Opening it brings the
    // table to 17 fields, as checked below.
    old.resize(15);
    ASSERT_EQ(core::createTable(dir.file("OLD.DBF"), old), 0);
    ASSERT_EQ(core::createTable(dir.file("FOREIGN.DBF"), {{"Name", 'C', 5, 0}}), 0);
    // Takes the place of the file dialog, which would otherwise wait for a user.
    form->chooseOpenFile = [this] { return QString::fromStdString(dir.file("FOREIGN.DBF")); };
    form->action(ui::Command::Open)->trigger();
    EXPECT_TRUE(prompter.log.contains("message: Not a Quorvane File."));
    // The refused file must not disturb the open one: the title still names QVFILE1.DBF.
    EXPECT_EQ(form->windowTitle(), "Quorvane for Windows - QVFILE1.DBF");
    form->chooseOpenFile = [this] { return QString::fromStdString(dir.file("OLD.DBF")); };
    form->action(ui::Command::Open)->trigger();
    EXPECT_EQ(form->Table1().fields().size(), 17u);
    EXPECT_EQ(form->windowTitle(), "Quorvane for Windows - OLD.DBF");
    // A file that opens becomes the startup file for the next run.
    EXPECT_EQ(settings->ReadString("Startup File", "Table Name", ""), "OLD.DBF");
    EXPECT_EQ(panel(3), "0 (0)");
}

TEST_F(MainWindow, MissingStartupFileOpensNothingSilently) {
    // The settings name a file that does not exist. The window starts without a table and does not
    // bother the user with a message.
    remember(QString::fromStdString(dir.file("GONE.DBF")));
    start();
    EXPECT_FALSE(form->Table1().isOpen());
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
}

TEST_F(MainWindow, GridLayoutAndViewSurviveARestart) {
    remember(makeDatabase());
    // Only column 0 is stored, so the other columns fall back on their designed fields. Field 2 is
    // also the designed field of column 1, which is why both end up with it.
    settings->WriteInteger("DBFieldNumber", "0", 2); // Talkgroup first
    settings->WriteInteger("DBGridWidth", "0", 77);
    start();
    auto* model = qobject_cast<ui::TableModel*>(form->DBGrid2->model());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Talkgroup");
    EXPECT_EQ(form->DBGrid2->columnWidth(0), 77);
    find<QToolButton>("TableViewButton")->click();
    EXPECT_FALSE(form->Panel1->isVisible());
    form->move(40, 50);
    // Closing and destroying the form first makes sure that the values read below are those the
    // window left behind.
    form->close();
    form.reset();
    EXPECT_TRUE(settings->ReadBool("View", "Table View", false));
    EXPECT_EQ(settings->ReadInteger("DBFieldNumber", "0", -1), 2);
    EXPECT_EQ(settings->ReadInteger("DBGridWidth", "0", -1), 77);
    EXPECT_EQ(settings->ReadInteger("DBFieldNumber", "1", -1), 2) << "column 1 keeps its designed field";
}

TEST_F(MainWindow, RecordPanelEditsPostThroughTheRules) {
    remember(makeDatabase());
    start();
    form->Table1().First();
    // The table was moved directly, so the record panel has to be told to load the record.
    form->syncFromTable();
    auto* talkgroup = find<QLineEdit>("TalkgroupDBEdit");
    // The old value is selected so that the typed text replaces it instead of being added to it.
    talkgroup->selectAll();
    QTest::keyClicks(talkgroup, "154.43");
    // Typing alone puts the table into edit mode; no Edit button is needed.
    EXPECT_EQ(form->Table1().state(), Table::State::Edit);
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    // The post rewrites a frequency with five decimals, right-aligned to 11 characters: "154.43"
    // becomes two spaces and "154.43000". TalkgroupS receives the same text and the edit box shows
    // it at once.
    EXPECT_EQ(form->Table1().getString("Talkgroup"), "  154.43000");
    EXPECT_EQ(form->Table1().getString("TalkgroupS"), "  154.43000");
    EXPECT_EQ(talkgroup->text(), "  154.43000");
    auto* channel = find<QLineEdit>("ChannelDBEdit");
    QTest::keyClicks(channel, "x");
    // The post is refused with a message and nothing is lost: the record stays in edit mode until
    // Cancel gives it up.
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    EXPECT_TRUE(prompter.log.last().contains("not a number")) << prompter.log.join("|").toStdString();
    EXPECT_EQ(form->Table1().state(), Table::State::Edit) << "a bad value keeps the record in edit mode";
    form->DBNavigator1->button(ui::DBNavigator::Cancel)->click();
    EXPECT_EQ(form->Table1().state(), Table::State::Browse);
}

TEST(SingleInstanceChannel, SecondStartWakesTheFirstAndPassesTexts) {
    // The process number makes the instance name unique, so a running program or a parallel test
    // run does not answer in place of this test.
    qputenv("QUORVANE_INSTANCE",
            QByteArray("qv-test-") + QByteArray::number(QCoreApplication::applicationPid()));
    ui::SingleInstance first;
    ASSERT_TRUE(first.tryBecomePrimary());
    // The spies are connected before the second start, because a signal sent earlier would not be
    // recorded.
    QSignalSpy restored(&first, &ui::SingleInstance::restoreRequested);
    QSignalSpy texts(&first, &ui::SingleInstance::textReceived);
    ui::SingleInstance second;
    // The failed attempt to become the primary is itself what wakes the first instance; no further
    // call is made.
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_TRUE(restored.wait(2000));
    // The ë is there to show that text outside ASCII crosses between the instances intact.
    EXPECT_TRUE(ui::SingleInstance::sendText("Zoë says hello"));
    EXPECT_TRUE(texts.wait(2000));
    EXPECT_EQ(texts.value(0).value(0).toString(), "Zoë says hello");
    // The variable belongs to the whole process, so it is removed for the tests that follow.
    qunsetenv("QUORVANE_INSTANCE");
}

TEST_F(MainWindow, Windows1252TextShowsAndIsStoredBackByteForByte) {
    const QString path = makeDatabase();
    {
        // The table lives in its own block so that it is gone before the window opens the same
        // file.
        Table t;
        t.setPath(path.toStdString());
        t.open();
        t.GoTo(1);
        t.Edit();
        t.setString("CH_Name", "Caf\xE9 \x80 Zo\xEB"); // é, the euro sign and ë as 1252 bytes
        t.Post();
    }
    remember(path);
    start();
    form->Table1().GoTo(1);
    form->syncFromTable();
    auto* name = find<QLineEdit>("CHNameDBEdit");
    EXPECT_EQ(name->text(), QString::fromUtf8("Café € Zoë"));
    // Only the service is edited here. Posting it must not rewrite the name, whose bytes are
    // compared below.
    QTest::keyClicks(find<QLineEdit>("ServiceDBEdit"), "Dispatch");
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    EXPECT_EQ(form->Table1().getString("CH_Name"), "Caf\xE9 \x80 Zo\xEB");
    name->setText(QString::fromUtf8("Zoë"));
    // In Qt, setText() does not emit textEdited while a key press does, so the typed "!" makes
    // this an edit by the user. The post then stores ë as the single byte EB.
    QTest::keyClicks(name, "!");
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    EXPECT_EQ(form->Table1().getString("CH_Name"), "Zo\xEB!");
}

TEST_F(MainWindow, EveryMenuCommandHasOneRowAndStaysOffUntilHooked) {
    // insert() reports false for a value already present, so a repeated id or object name fails on
    // its own row.
    std::set<ui::Command> ids;
    std::set<std::string> names;
    for (const ui::CommandRow& row : ui::kMainCommands) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.objectName;
        EXPECT_TRUE(names.insert(row.objectName).second) << row.objectName;
    }
    // The count relies on About being the last command and on the values running from 0 without
    // gaps; a new command needs a row in the table, and its place before About.
    EXPECT_EQ(ids.size(), size_t(ui::Command::About) + 1) << "a command without a row";

    start();
    EXPECT_TRUE(form->action(ui::Command::Options)->isEnabled());
    EXPECT_FALSE(form->action(ui::Command::Find)->isEnabled()) << "needs a file";
    EXPECT_FALSE(form->action(ui::Command::SaveAs)->isEnabled()) << "nothing hooked it";
    int runs = 0;
    // The hook alone is not enough, since Save As needs an open file too; the checks after Open
    // show both conditions met.
    form->commands().hook(ui::Command::SaveAs, [&runs] { ++runs; });
    form->chooseOpenFile = [this] { return makeDatabase(); };
    form->action(ui::Command::Open)->trigger();
    ASSERT_TRUE(form->Table1().isOpen());
    EXPECT_TRUE(form->action(ui::Command::Find)->isEnabled());
    // Triggering a disabled action does nothing, so the test stops here instead of failing later
    // on the number of runs.
    ASSERT_TRUE(form->action(ui::Command::SaveAs)->isEnabled());
    form->action(ui::Command::SaveAs)->trigger();
    EXPECT_EQ(runs, 1);
}
