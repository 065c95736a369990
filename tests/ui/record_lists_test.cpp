// List controls bound to a record show what is stored and write only what the user picks: showing
// a record, filling a list or reopening a window never puts the record into edit mode. Every window
// with such lists: the Channel Manager, the main window's record panel and the reference windows.
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "reftables/frequencies_table.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/main/main_form.h"
#include "ui/main/record_panel.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/widgets/db_navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qv;
using engine::Table;
using ui::DBNavigator;

namespace {

// Holds what the windows under test borrow: settings, prompter and the two list tables. The folder
// is declared first because the settings path is made from it and the tables' files lie in it, so
// it is destroyed last.
struct RecordLists : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    Table users, classes;

    void SetUp() override {
        // The tuples carry pointers, so the fixture's own tables are opened and filled, not
        // copies. Each ends up with two records, its first value and "Other".
        for (auto [t, name, field, first] : {std::tuple{&users, "USR.DBF", "User", "Fire Dept"},
                                             std::tuple{&classes, "CLS.DBF", "Class", "Dispatch"}}) {
            ASSERT_EQ(core::createTable(dir.file(name), {{field, 'C', 20, 0}}), 0);
            t->setPath(dir.file(name));
            t->open();
            for (const char* v : {first, "Other"}) {
                t->Append();
                t->setString(field, v);
                ASSERT_TRUE(t->Post());
            }
        }
    }

    // Judges by the buttons, which is what the user sees: Post or Cancel is enabled once a record
    // has been put into edit or insert mode.
    static bool editing(const DBNavigator* nav) {
        return nav->button(DBNavigator::Post)->isEnabled() || nav->button(DBNavigator::Cancel)->isEnabled();
    }
    // The records of a DBF file as stored, header left out (opening may mark the index in it).
    static QByteArray records(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = f.readAll();
        // Bytes 8 and 9 of a DBF header give its length, low byte first: 0x61 and 0x01 make 0x161,
        // or 353, and the records begin there. Without uchar a byte above 127 would turn negative
        // where char is signed and spoil the sum.
        const int headerLength = uchar(all[8]) | uchar(all[9]) << 8;
        return all.mid(headerLength);
    }
};

// A bank file as ch-add and a download leave it: rows with an empty User and Class.
TEST_F(RecordLists, ReopeningTheChannelManagerStoresNothingNobodyTyped) {
    const std::string path = dir.file("CHFILE1.DBF");
    {
        // The block ends the bank's life before the file is read directly, so the bytes compared
        // later are those of a closed file.
        channels::BankFile bank(settings, prompter);
        ASSERT_TRUE(bank.newFile(QString::fromStdString(path)));
        Table& t = bank.table();
        for (int n : {1, 2}) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Frequency", "151.0");
            t.setString("Mode", "FM");
            ASSERT_TRUE(t.Post());
        }
        bank.close();
    }
    const QByteArray before = records(path);
    sim::InProcessScanner sim(scanner::BC780XLT, "BC780XLT");
    scanner::ScannerLink link(sim.transport, prompter, nullptr, &sim.clock);
    link.setModel(scanner::BC780XLT);
    // Opened twice, because a value stored or a setting written while the first window closes
    // would show only in the second.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ui::TChannelManagerForm form(settings, prompter, link);
        // The suppliers are set before show(), so the lists can be filled when the window first
        // appears.
        form.usersTable = [this] { return &users; };
        form.classesTable = [this] { return &classes; };
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.bankFile().isOpen());
        EXPECT_EQ(form.ChannelTable().state(), Table::State::Browse);
        EXPECT_FALSE(editing(form.DBNavigator1)) << "post and cancel before any input";
        // Filling the list must not select an entry: the text stays empty although two users are
        // on offer.
        EXPECT_EQ(form.UserDBComboBox->currentText(), "");
        EXPECT_EQ(form.ClassDBComboBox->currentText(), "");
        EXPECT_EQ(form.UserDBComboBox->count(), 2) << "the list still offers the users";
        // Walking the rows shows each as it is.
        form.ChannelTable().Next();
        // The table was moved directly, so the form is told to show the new row. That too must not
        // count as an edit.
        form.syncFromTable();
        EXPECT_FALSE(editing(form.DBNavigator1));
        form.close();
    }
    EXPECT_EQ(records(path), before) << "closing stored nothing";

    // A pick is the user's: it changes the row, and only that row.
    ui::TChannelManagerForm form(settings, prompter, link);
    form.usersTable = [this] { return &users; };
    form.classesTable = [this] { return &classes; };
    form.show();
    form.UserDBComboBox->setFocus();
    // Typing the name of a list entry counts as the user's choice and opens the record for
    // editing.
    QTest::keyClicks(form.UserDBComboBox, "Other");
    EXPECT_TRUE(editing(form.DBNavigator1));
    // Nothing posts the edit explicitly; closing the window has to store it, as the reading below
    // confirms.
    form.close();
    // A table of its own reads the file again, so the checks see what was stored and not what the
    // window held.
    Table t;
    t.setPath(path);
    t.open();
    t.GoTo(1);
    EXPECT_EQ(t.getString("User"), "Other");
    EXPECT_EQ(t.getString("Class"), "");
    t.GoTo(2);
    EXPECT_EQ(t.getString("User"), "");
}

TEST_F(RecordLists, TheChannelManagersPickOnlyListsShowTheStoredValue) {
    sim::InProcessScanner sim(scanner::BC780XLT, "BC780XLT");
    scanner::ScannerLink link(sim.transport, prompter, nullptr, &sim.clock);
    link.setModel(scanner::BC780XLT);
    ui::TChannelManagerForm form(settings, prompter, link);
    // Replaces the save dialog that New1Click would open.
    form.chooseSaveFile = [this](const QString&, int*) { return QString::fromStdString(dir.file("CH.DBF")); };
    form.show();
    form.New1Click();
    Table& t = form.ChannelTable();
    t.Append();
    t.setInteger("Channel", 1);
    t.setString("Mode", "XYZ"); // a mode from another program
    t.setString("StepSize", "0");
    ASSERT_TRUE(t.Post());
    form.syncFromTable();
    // An index of -1 means no entry is chosen. The stored value is shown as placeholder text
    // instead, so the list does not have to take in a value it lacks.
    EXPECT_EQ(form.ModeDBComboBox->currentIndex(), -1);
    EXPECT_EQ(form.ModeDBComboBox->placeholderText(), "XYZ") << "shown though the list lacks it";
    // The stored "0" and the text of its entry differ, so the list has to translate between them.
    EXPECT_EQ(form.StepSizeDBComboBox->currentText(), "0.0 (Auto)");
    EXPECT_FALSE(editing(form.DBNavigator1));

    // Picking a step size stores its stored form.
    const int at = form.StepSizeDBComboBox->findText(".0125");
    ASSERT_GE(at, 0);
    form.StepSizeDBComboBox->setCurrentIndex(at);
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex, so the test
    // sends the signal itself.
    emit form.StepSizeDBComboBox->activated(at);
    ASSERT_TRUE(t.Post());
    // The entry reads ".0125" and the field comes back as the number 0.0125.
    EXPECT_DOUBLE_EQ(t.getFloat("StepSize"), 0.0125);
    form.close();
}

TEST_F(RecordLists, TheMainWindowsPanelShowsEmptyUserAndClassAndStaysInBrowse) {
    const std::string path = dir.file("QVFILE1.DBF");
    ASSERT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
    {
        // The block destroys this table before the file's bytes are taken as the reference.
        Table t;
        t.setPath(path);
        t.open();
        t.Append();
        t.setString("System", "Metro");
        t.setString("Talkgroup", "100");
        ASSERT_TRUE(t.Post());
    }
    // These two keys name the file that the main window opens when it starts.
    settings.WriteString("Startup File", "Directory", QString::fromStdString(dir.path().string()) + "/");
    settings.WriteString("Startup File", "Table Name", "QVFILE1.DBF");
    // This list deliberately holds "State" while the record says "Metro". A list that fell back on
    // its first entry would show the wrong system.
    Table systems;
    ASSERT_EQ(core::createTable(dir.file("SYS.DBF"), {{"System", 'C', 20, 0}}), 0);
    systems.setPath(dir.file("SYS.DBF"));
    systems.open();
    systems.Append();
    systems.setString("System", "State");
    ASSERT_TRUE(systems.Post());

    const QByteArray before = records(path);
    for (int start = 1; start <= 2; ++start) {
        ui::TMainForm form(settings, prompter);
        // The getters come in the order systems, users, classes, and are set before the window is
        // shown.
        form.setReferenceTables(
            {[&] { return &systems; }, [this] { return &users; }, [this] { return &classes; }});
        form.show();
        QApplication::processEvents();
        form.PopulateFilterCB(); // as after a reference window closes
        EXPECT_EQ(form.Table1().state(), Table::State::Browse);
        EXPECT_FALSE(editing(form.DBNavigator1));
        EXPECT_EQ(form.Panel1->UserDBComboBox->currentText(), "");
        EXPECT_EQ(form.Panel1->ClassDBComboBox->currentText(), "");
        EXPECT_EQ(form.Panel1->SystemDBComboBox->currentText(), "Metro") << "not the list's first entry";
        // Opening a grid cell's list and leaving it stores nothing either.
        const QModelIndex cell = form.DBGrid2->model()->index(0, 5); // USER
        // Writes the cell's own value back, as an editor does when it is left unchanged. The model
        // has to notice that nothing differs and leave the record alone.
        form.DBGrid2->model()->setData(cell, form.DBGrid2->model()->data(cell, Qt::EditRole), Qt::EditRole);
        EXPECT_FALSE(editing(form.DBNavigator1));
        form.close();
    }
    EXPECT_EQ(records(path), before);
}

TEST_F(RecordLists, ReferenceWindowsShowTheirListsWithoutEditing) {
    ui::ReferenceWindows windows(QString::fromStdString(dir.path().string()), settings, prompter, nullptr);
    // Both tables are reached through the windows object, which therefore has to live to the end
    // of the test.
    Table& systems = *windows.SystemsTable();
    systems.Append();
    systems.setString("System", "Metro"); // no brand, no type
    ASSERT_TRUE(systems.Post());
    Table& frequencies = *windows.FrequenciesTable();
    frequencies.Append();
    frequencies.setString("System", "Gone"); // a system since deleted
    frequencies.setString("Frequency", "851.0125");
    ASSERT_TRUE(frequencies.Post());

    ui::TSystemsForm* s = windows.SystemsForm();
    s->show();
    QApplication::processEvents();
    EXPECT_EQ(systems.state(), Table::State::Browse);
    EXPECT_FALSE(editing(s->DBNavigator1));
    EXPECT_EQ(s->BrandDBComboBox->currentText(), "");
    EXPECT_EQ(s->TypeDBComboBox->currentText(), "");
    s->BrandDBComboBox->setEditText("Motorola"); // the user picks a brand
    // Text set in this list counts as the user's input, unlike text shown while moving to a
    // record.
    EXPECT_TRUE(editing(s->DBNavigator1));
    // Drops the brand again, so the window is hidden with no edit pending.
    s->DBNavigator1->button(DBNavigator::Cancel)->click();
    s->hide();

    ui::TFrequenciesForm* f = windows.FrequenciesForm();
    f->show();
    QApplication::processEvents();
    EXPECT_EQ(frequencies.state(), Table::State::Browse);
    EXPECT_FALSE(editing(f->DBNavigator1));
    // The stored system is not among the names offered, so nothing is selected and the placeholder
    // carries "Gone".
    EXPECT_EQ(f->SystemDBLookupComboBox->currentIndex(), -1);
    EXPECT_EQ(f->SystemDBLookupComboBox->placeholderText(), "Gone");
    // Only "Metro" is on offer; the missing system is not added to the list.
    EXPECT_EQ(f->SystemDBLookupComboBox->count(), 1) << "the systems table's names";
    f->hide();
    // Asks the table itself after the window is hidden: neither showing nor hiding it may have
    // replaced the unknown name.
    frequencies.GoTo(1);
    EXPECT_EQ(frequencies.getString("System"), "Gone");
}

} // namespace
