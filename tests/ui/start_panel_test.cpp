// The start panel: shown in place of the grid while no database is open, gone once one is, and the
// sample database copied into the data folder and opened, with its reference entries.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "ui/main/main_form.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/start/sample_database.h"
#include "ui/start/start_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;
using engine::Table;

namespace {

struct StartPanel : ::testing::Test {
    test::TempDir dir;
    QString dataDir = QString::fromStdString(dir.path().string());
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    std::unique_ptr<ui::TMainForm> form;
    ui::ReferenceWindows* refs = nullptr;
    ui::TStartPanel* panel = nullptr;

    void start() {
        form = std::make_unique<ui::TMainForm>(settings, prompter);
        refs = new ui::ReferenceWindows(dataDir, settings, prompter, form.get());
        form->setReferenceTables({[this] { return refs->SystemsTable(); },
                                  [this] { return refs->UsersTable(); },
                                  [this] { return refs->ClassesTable(); }});
        panel = ui::installStartPanel(*form, refs, dataDir, prompter);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (form) form->close();
    }
    static long count(Table* t) { return t ? t->RecCount() : -1; }
    // A talkgroup database of `records` records.
    std::string makeDatabase(const char* name, int records) {
        const std::string path = dir.file(name);
        EXPECT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
        Table t;
        t.setPath(path);
        t.open();
        for (int i = 1; i <= records; ++i) {
            t.Append();
            t.setString("System", "Own");
            t.setString("Talkgroup", std::to_string(i));
            t.Post();
        }
        return path;
    }
};

TEST_F(StartPanel, ShownWhileNothingIsOpenAndGoneOnceAFileOpens) {
    start();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(form->DBGrid2->isVisible());
    for (const char* name : {"NewDatabaseButton", "OpenDatabaseButton", "OpenSampleButton"})
        EXPECT_TRUE(panel->findChild<QCommandLinkButton*>(name)) << name;
    // The keyboard starts on the panel, and the button it is on looks different.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(panel->NewButton->hasFocus());
    const QImage focused = panel->NewButton->grab().toImage();
    panel->OpenButton->setFocus();
    EXPECT_NE(panel->NewButton->grab().toImage(), focused) << "a focus frame";

    // Open goes through File > Open and its dialog.
    const QString path = QString::fromStdString(makeDatabase("MINE.DBF", 3));
    form->chooseOpenFile = [&] { return path; };
    QTest::mouseClick(panel->OpenButton, Qt::LeftButton);
    EXPECT_TRUE(form->Table1().isOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(form->DBGrid2->isVisible());
}

TEST_F(StartPanel, NewCreatesThroughTheFileMenu) {
    start();
    const QString path = QString::fromStdString(dir.file("QVFILE1.DBF"));
    form->chooseNewFile = [&](const QString&) { return path; };
    QTest::mouseClick(panel->NewButton, Qt::LeftButton);
    EXPECT_TRUE(form->Table1().isOpen());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(StartPanel, SampleIsCopiedIntoTheDataFolderAndOpenedWithItsReferenceEntries) {
    start();
    QTest::mouseClick(panel->SampleButton, Qt::LeftButton);
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/QVSAMPLE.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/QVSAMPLE.CDX"));
    ASSERT_TRUE(form->Table1().isOpen());
    EXPECT_EQ(form->Table1().path(), dir.file("QVSAMPLE.DBF"));
    EXPECT_EQ(form->Table1().RecCount(), 32);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_NE(form->windowTitle().indexOf("QVSAMPLE.DBF"), -1) << form->windowTitle().toStdString();
    EXPECT_EQ(count(refs->SystemsTable()), 1);
    EXPECT_EQ(count(refs->FrequenciesTable()), 8);
    EXPECT_EQ(count(refs->UsersTable()), 8);
    EXPECT_EQ(count(refs->ClassesTable()), 6);
    refs->FrequenciesTable()->First();
    EXPECT_TRUE(refs->FrequenciesTable()->getBool("Control")); // logical and numeric fields come whole
    EXPECT_EQ(refs->FrequenciesTable()->getString("Frequency"), "851.0125");
    EXPECT_NE(form->SystemFilterComboBox->findText("Lakeshore Regional"), -1);
}

// A file of the sample's name is the user's until they say otherwise; their reference entries stay,
// the sample's are added beside them once, and the user is told.
TEST_F(StartPanel, AUsersFileOfTheSamplesNameIsReplacedOnlyWhenTheySaySo) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        form.reset();
        QFile::remove(dataDir + "/QVSAMPLE.DBF");
        QFile::remove(dataDir + "/QVSAMPLE.CDX");
        makeDatabase("QVSAMPLE.DBF", 3);
        start();
        Table* users = refs->UsersTable();
        ASSERT_TRUE(users);
        if (users->RecCount() == 0) {
            users->Append();
            users->setString("User", "Transit"); // also one of the sample's users
            users->Post();
        }
        const long ownUsers = users->RecCount();
        prompter.log.clear();
        prompter.answers = {replace};
        QTest::mouseClick(panel->SampleButton, Qt::LeftButton);
        ASSERT_GE(prompter.log.size(), 1);
        EXPECT_TRUE(prompter.log[0].startsWith("question: QVSAMPLE.DBF is already in"))
            << prompter.log[0].toStdString();
        ASSERT_TRUE(form->Table1().isOpen());
        EXPECT_EQ(form->Table1().RecCount(), replace ? 32 : 3);
        if (ownUsers == 1) { // the first round adds the sample's other seven users and says so
            EXPECT_EQ(users->RecCount(), 8);
            ASSERT_EQ(prompter.log.size(), 2);
            EXPECT_TRUE(prompter.log[1].startsWith(
                "message: The sample's 1 system with its frequencies, 7 users and 6 classes were added"))
                << prompter.log[1].toStdString();
        } else { // the second adds nothing again
            EXPECT_EQ(users->RecCount(), ownUsers);
            EXPECT_EQ(count(refs->SystemsTable()), 1);
            EXPECT_EQ(prompter.log.size(), 1);
        }
    }
}

} // namespace
