// The reference windows' bindings that can break: the trunk-type list and TTType with the
// type-dependent fields, the colour list and Color, the mutual-aid No that keeps the record in edit
// mode, the system filter typed into its list, and the closing that the main window waits for.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/widgets/db_navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;
using engine::Table;
using ui::DBNavigator;

namespace {

// Drives the four reference windows by clicking their real buttons and typing into their fields,
// then checks both what the widgets show and what the table underneath holds. In the fixture
// tests, SetUp makes the tables in a fresh temporary folder, the test puts records in through
// add(), shows a form, and moves or posts with press(). Questions never reach a user: the answer
// is queued in prompter.answers before the click that raises the question, and the question is
// then read from prompter.log. The last test goes without the fixture, because it needs a folder
// in which no table can be made.
struct ReferenceForms : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    // Declared last so that it is destroyed first, while settings, prompter and owner, which it
    // was built on, still exist.
    std::unique_ptr<ui::ReferenceWindows> windows;

    void SetUp() override {
        windows = std::make_unique<ui::ReferenceWindows>(QString::fromStdString(dir.path().string()),
                                                         settings, prompter, owner.get());
        // A fatal failure here makes GoogleTest skip the test body, so the tests can dereference
        // the table pointers without checking them again.
        ASSERT_TRUE(windows->SystemsTable() && windows->FrequenciesTable() && windows->UsersTable() &&
                    windows->ClassesTable());
    }
    // GoogleTest calls this while the fixture's members are still alive, so the forms leave the
    // screen before windows and owner are destroyed.
    void TearDown() override {
        for (QDialog* d : std::initializer_list<QDialog*>{windows->SystemsForm(), windows->FrequenciesForm(),
                                                          windows->UsersForm(), windows->ClassesForm()})
            d->hide();
    }

    // Values are given as text for number fields too, such as TTType "4", and fields that are not
    // named stay unset. A failed Post is reported, but the assertion returns only from this
    // helper, not from the test that called it.
    static void add(Table& t, std::vector<std::pair<const char*, const char*>> values) {
        t.Append();
        for (auto [field, value] : values)
            t.setString(field, value);
        ASSERT_TRUE(t.Post());
    }
    // Qt ignores click() on a disabled button, so a button that is wrongly disabled shows up as a
    // missing effect in the checks that follow, not as a failure here.
    static void press(ui::ReferenceForm* form, DBNavigator::Button b) {
        form->DBNavigator1->button(b)->click();
    }
};

} // namespace

TEST_F(ReferenceForms, TrunkTypeListFollowsTTTypeBothWaysAndShowsTheTypesFields) {
    Table& t = *windows->SystemsTable();
    add(t, {{"System", "A Type I"}, {"TTType", "1"}});
    add(t, {{"System", "B UHF"}, {"TTType", "4"}});
    // TTType is left out on purpose: this record stands for a system whose type is not known, so
    // neither the block fields nor the base fields may show.
    add(t, {{"System", "C Unknown"}});
    ui::TSystemsForm* form = windows->SystemsForm();
    form->show();

    struct Expect {
        int index;
        bool blocks, base;
    };
    // The cases are in the order of the records: A with type 1 shows blocks, B with type 4 shows
    // base and offset, C without a type shows neither. Each pass checks first and then presses
    // Next. The third press happens on the last record and must leave the form there, which the
    // assertion after the loop confirms.
    for (const Expect& e : {Expect{1, true, false}, Expect{4, false, true}, Expect{-1, false, false}}) {
        SCOPED_TRACE(t.getString("System"));
        EXPECT_EQ(e.index < 0 ? -1 : form->UnidenTypeComboBox->currentData().toInt(), e.index);
        EXPECT_EQ(form->BlockDBEdits[7]->isVisible(), e.blocks);
        EXPECT_EQ(form->BlockLabels[0]->isVisible(), e.blocks);
        EXPECT_EQ(form->BaseDBEdit->isVisible(), e.base);
        EXPECT_EQ(form->OffSetLabel->isVisible(), e.base);
        press(form, DBNavigator::Next);
    }

    // Picking "E2-Hi" on the unknown system: edit mode, TTType 5, base and offset shown.
    ASSERT_EQ(t.getString("System"), "C Unknown");
    // Qt emits activated only for a pick made by the user, so the test emits it by hand. Setting
    // the current row from code would not set off the form's reaction.
    emit form->UnidenTypeComboBox->activated(form->UnidenTypeComboBox->findText("E2-Hi"));
    EXPECT_EQ(t.state(), Table::State::Edit);
    EXPECT_EQ(t.getString("TTType"), "5");
    EXPECT_TRUE(form->BaseDBEdit->isVisible());
    EXPECT_FALSE(form->BlockDBEdits[0]->isVisible());

    // Scan lists are typed in capitals and stored so.
    form->EnabledSLs->setFocus();
    QTest::keyClicks(form->EnabledSLs, "acj");
    EXPECT_EQ(form->EnabledSLs->text(), "ACJ");
    press(form, DBNavigator::Post);
    ASSERT_EQ(t.state(), Table::State::Browse);
    // The record is stored as "C Unknown" but looked up in small letters, so the search must
    // ignore case.
    ASSERT_TRUE(windows->tables().systems.findSystem("c unknown"));
    EXPECT_EQ(t.getInteger("TTType"), 5);
    EXPECT_EQ(t.getString("EnabledSLs"), "ACJ");

    // E2-800 is offered once; a record stored as 2 shows it and keeps its 2 when it is picked again.
    QStringList entries;
    for (int i = 0; i < form->UnidenTypeComboBox->count(); ++i)
        entries << form->UnidenTypeComboBox->itemText(i);
    EXPECT_EQ(entries.count("E2-800"), 1) << entries.join(", ").toStdString();
    add(t, {{"System", "D Second E2-800"}, {"TTType", "2"}});
    form->hide();
    form->show(); // at the first record again
    // Showing the form again starts at A, so three presses of Next pass B and C and end on D, the
    // fourth record.
    for (int i = 0; i < 3; ++i)
        press(form, DBNavigator::Next);
    ASSERT_EQ(t.getString("System"), "D Second E2-800");
    EXPECT_EQ(form->UnidenTypeComboBox->currentText(), "E2-800");
    emit form->UnidenTypeComboBox->activated(form->UnidenTypeComboBox->currentIndex());
    press(form, DBNavigator::Post);
    EXPECT_EQ(t.getInteger("TTType"), 2);
    // Prior goes back to C Unknown, which has held 5 since the pick further up. E2-800 is
    // therefore a real change here, and 0 is stored, whereas D above already had a 2 that means
    // the same entry and kept it.
    press(form, DBNavigator::Prior);
    emit form->UnidenTypeComboBox->activated(form->UnidenTypeComboBox->findText("E2-800"));
    press(form, DBNavigator::Post);
    EXPECT_EQ(t.getInteger("TTType"), 0) << "a new pick of E2-800 stores the list's first value";
}

TEST_F(ReferenceForms, ColourListFollowsColorAndAPickIsPostedAtOnce) {
    Table& t = *windows->ClassesTable();
    // Color is stored as a number and shown as a name: 20 must appear as Flash RED.
    add(t, {{"Class", "Fire"}, {"Color", "20"}});
    add(t, {{"Class", "Police"}, {"Color", ""}}); // as an upgraded file leaves it
    ui::TClassesForm* form = windows->ClassesForm();
    form->show();
    EXPECT_EQ(form->ComboBox1->count(), 32);
    EXPECT_EQ(form->ComboBox1->currentText(), "Flash RED");
    press(form, DBNavigator::Next);
    EXPECT_EQ(form->ComboBox1->currentText(), "BLACK"); // an empty Color reads as 0

    // A new class shows WHITE and priority 0 before anything is typed.
    press(form, DBNavigator::Insert);
    EXPECT_EQ(form->ComboBox1->currentText(), "WHITE");
    EXPECT_EQ(form->PriorityDBEdit->text(), "0");
    form->ClassDBEdit->setFocus();
    QTest::keyClicks(form->ClassDBEdit, "Public Works");

    // A real pick first moves the current row and then emits activated. setCurrentIndex does only
    // the first half, so the signal is sent separately.
    const int flashCyan = form->ComboBox1->findText("Flash CYAN");
    form->ComboBox1->setCurrentIndex(flashCyan);
    emit form->ComboBox1->activated(flashCyan);
    // Post was never pressed, so the pick itself must have saved the record. The name was still in
    // the focused edit field at that moment, and finding "Public Works" next shows that it was
    // written along with the colour.
    EXPECT_EQ(t.state(), Table::State::Browse);
    ASSERT_TRUE(t.LocateField("Class", "Public Works"));
    EXPECT_EQ(t.getInteger("Color"), 19);
    // Nobody typed a priority, so this is the 0 that the new record was given on Insert.
    EXPECT_EQ(t.getInteger("Priority"), 0);
    EXPECT_EQ(form->ComboBox1->currentText(), "Flash CYAN");
}

TEST_F(ReferenceForms, MutualAidNoLeavesTheNewFrequencyInEditModeAndOnIt) {
    add(*windows->SystemsTable(), {{"System", "Metro"}});
    Table& t = *windows->FrequenciesTable();
    add(t, {{"System", "Metro"}, {"Channel", "3"}, {"Frequency", "851.0125"}});
    ui::TFrequenciesForm* form = windows->FrequenciesForm();
    form->show();
    EXPECT_FALSE(form->ImportButton->isEnabled());
    // After this click, Insert is expected to fill in the system and the next channel, 3 + 1 = 4,
    // and to put the cursor in the frequency field ready for typing.
    form->EasyAddChannelCheckBox->click();

    press(form, DBNavigator::Insert);
    EXPECT_EQ(form->SystemDBLookupComboBox->currentText(), "Metro");
    EXPECT_EQ(form->ChannelDBEdit->text(), "4");
    // QWidget::focusWidget() gives the child that last received setFocus, so the check does not
    // depend on the window being the active one.
    EXPECT_EQ(form->focusWidget(), form->FrequencyDBEdit);
    QTest::keyClicks(form->FrequencyDBEdit, "866.0125");

    // False is the No to the mutual-aid question. It has to be queued before Post is pressed,
    // because the question comes up during the click.
    prompter.answers = {false};
    press(form, DBNavigator::Post);
    EXPECT_EQ(prompter.log.filter("question:").size(), 1);
    EXPECT_EQ(t.state(), Table::State::Insert);
    // The new record is not counted until it is posted, so only channel 3 is there. After the Yes
    // below the count becomes 2.
    EXPECT_EQ(t.RecCount(), 1);
    EXPECT_TRUE(form->DBNavigator1->button(DBNavigator::Post)->isEnabled());
    EXPECT_EQ(form->FrequencyDBEdit->text(), "866.0125");

    prompter.answers = {true};
    press(form, DBNavigator::Post);
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(t.getString("Channel"), "4");
}

TEST_F(ReferenceForms, TypingIntoTheSystemFilterFiltersTheGrid) {
    add(*windows->SystemsTable(), {{"System", "City"}});
    add(*windows->SystemsTable(), {{"System", "County"}});
    Table& t = *windows->FrequenciesTable();
    add(t, {{"System", "City"}, {"Frequency", "851.0125"}});
    add(t, {{"System", "County"}, {"Frequency", "852.0125"}});
    add(t, {{"System", "County"}, {"Frequency", "853.0125"}});
    ui::TFrequenciesForm* form = windows->FrequenciesForm();
    form->show();
    EXPECT_EQ(form->SystemFilterComboBox->currentText(), "***ALL***");
    // Three entries: ***ALL*** and the two systems, City and County.
    EXPECT_EQ(form->SystemFilterComboBox->count(), 3);
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), 3);
    form->SystemFilterComboBox->setFocus();
    // With the whole text selected, the first key replaces ***ALL*** instead of adding to it.
    form->SystemFilterComboBox->lineEdit()->selectAll();
    QTest::keyClicks(form->SystemFilterComboBox, "Cou");
    // "Cou" matches the start of County, which has two of the three frequencies, and leaves out
    // City. The expression checked next holds just the three typed letters, even if the box
    // completes the name on screen.
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(t.queryExpression(), "SYSTEM=\"Cou\"");
}

TEST_F(ReferenceForms, ClosingAWindowKeepsItsPlacementAndTellsTheMainWindow) {
    // The spy must exist before the window is closed, since it records only signals sent after its
    // construction.
    QSignalSpy lists(windows.get(), &ui::ReferenceWindows::listsChanged);
    ui::TUsersForm* form = windows->UsersForm();
    form->show();
    form->move(40, 50);
    form->resize(640, 430);
    form->CloseButton->click();
    EXPECT_EQ(lists.count(), 1);
    // The corner is taken from the form, because the platform may not place a window exactly where
    // move() asked. The size must be the one set above.
    EXPECT_EQ(settings.ReadWindowPlacement("UsersView", {}),
              QRect(form->geometry().topLeft(), QSize(640, 430)));
    // The size is changed while the window is closed, so getting 640 by 430 back proves that
    // show() applies the stored placement.
    form->resize(700, 500);
    form->show();
    EXPECT_EQ(form->size(), QSize(640, 430));

    // The frequencies window keeps nothing and tells nobody.
    windows->FrequenciesForm()->show();
    windows->FrequenciesForm()->CloseButton->click();
    // Still the one signal from the users window.
    EXPECT_EQ(lists.count(), 1);
}

TEST_F(ReferenceForms, GridColumnsAreTitledWithTheFieldsLabels) {
    auto titles = [](ui::ReferenceForm* form) {
        form->show();
        QStringList out;
        for (int c = 0; c < form->DBGrid1->model()->columnCount(); ++c)
            out << form->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        form->hide();
        return out;
    };
    // The outer parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Order matters as well, since each title is compared with the column at the same
    // position.
    EXPECT_EQ(titles(windows->SystemsForm()),
              (QStringList{"System", "Brand", "Type", "Notes", "Data File", "Uniden Type", "Block 0",
                           "Block 1", "Block 2", "Block 3", "Block 4", "Block 5", "Block 6", "Block 7",
                           "Base Frequency", "OffSet Frequency", "Enabled Scan Lists"}));
    EXPECT_EQ(titles(windows->FrequenciesForm()), (QStringList{"System", "Channel", "Frequency", "Callsign",
                                                               "Control/Data", "Notes", "Location"}));
    EXPECT_EQ(titles(windows->UsersForm()), QStringList{"User"});
    EXPECT_EQ(titles(windows->ClassesForm()), (QStringList{"Class", "Color", "Priority"}));
    // Each title fits its column.
    ui::ReferenceForm* systems = windows->SystemsForm();
    const QFontMetrics header = systems->DBGrid1->horizontalHeader()->fontMetrics();
    // Column 16 is the last of the seventeen, counted from 0, and has the longest title in the
    // list.
    EXPECT_GE(systems->DBGrid1->columnWidth(16), header.horizontalAdvance("Enabled Scan Lists"));
}

TEST(ReferenceFormsWithoutTables, WindowsStillOpenWhenTheTablesCouldNotBeMade) {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    QWidget owner;
    // The folder "missing" is never created, so none of the tables can be made in it.
    ui::ReferenceWindows windows(QString::fromStdString(dir.file("missing")), settings, prompter, &owner);
    // One failure message for each of the four tables.
    EXPECT_EQ(prompter.log.filter("File New failed").size(), 4);
    EXPECT_EQ(windows.SystemsTable(), nullptr);
    EXPECT_EQ(windows.ClassesTable(), nullptr);
    // The forms must exist even though their table pointers are null, and they must survive being
    // shown and closed with an empty grid and without Pack or Insert.
    for (ui::ReferenceForm* form : std::initializer_list<ui::ReferenceForm*>{
             windows.SystemsForm(), windows.FrequenciesForm(), windows.UsersForm(), windows.ClassesForm()}) {
        SCOPED_TRACE(form->objectName().toStdString());
        form->show();
        EXPECT_FALSE(form->PackButton->isEnabled());
        EXPECT_FALSE(form->DBNavigator1->button(DBNavigator::Insert)->isEnabled());
        EXPECT_EQ(form->DBGrid1->model()->rowCount(), 0);
        form->close();
    }
    EXPECT_FALSE(windows.SystemsForm()->UnidenTypeComboBox->isEnabled());
}
