// Find, mass change and bulk delete from the main window: the find window's modes, the status
// panel and Find Next (and its word giving way when the records change), the mass change window's
// rows, the grid selection, and the count.
#include "talkgroup_window_fixture.h"

#include "ui/dialogs/find_dialog_box.h"
#include "ui/dialogs/mass_change_form.h"
#include "ui/widgets/table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace qv;
using V = std::vector<std::string>;

// The window is built alone, with its three drop-down lists passed in, so what is tested is how
// its controls depend on each other and what criteria() returns. It opens in the Anywhere mode:
// Any Field can be typed in and the case box is off.
TEST(FindWindow, ModesEnableTheirControls) {
    ui::TMyFindDialogBox f({"***ALL***", "Metro"}, {"***ALL***"}, {"***ALL***"});
    f.show();
    EXPECT_TRUE(f.AnyFieldEdit->isEnabled());
    EXPECT_FALSE(f.CaseCheckBox->isEnabled());
    // Both boxes are filled before the mode changes. That shows the switch empties Any Field but
    // leaves the talkgroup alone, which is why criteria() still returns "12".
    f.AnyFieldEdit->setText("fire");
    f.FindTalkgroupEdit->setText("12");
    f.FromBeginningRadioButton->setChecked(true);
    EXPECT_FALSE(f.AnyFieldEdit->isEnabled());
    EXPECT_FALSE(f.AnyFieldLabel->isEnabled());
    EXPECT_TRUE(f.AnyFieldEdit->text().isEmpty()) << "emptied when leaving Anywhere";
    EXPECT_TRUE(f.CaseCheckBox->isEnabled());
    f.CaseCheckBox->setChecked(true);
    const core::FindCriteria c = f.criteria();
    EXPECT_TRUE(c.fromBeginning && c.caseSensitive);
    EXPECT_EQ(c.talkgroup, "12");
    EXPECT_EQ(c.system, "***ALL***");

    // Clear keeps the From Beginning mode, so Any Field stays disabled and cannot take the focus.
    // The system box gets it instead.
    f.ClearButton->click();
    EXPECT_TRUE(f.FindTalkgroupEdit->text().isEmpty());
    EXPECT_TRUE(f.FindSystemComboBox->currentText().isEmpty());
    // An editable combo box and its inner line edit can each be reported as the focus widget, so
    // either one is accepted.
    QWidget* focus = f.focusWidget();
    EXPECT_TRUE(focus == f.FindSystemComboBox || focus == f.FindSystemComboBox->lineEdit())
        << "Any Field is off";
    // Going back to Anywhere reverses both switches, also after a Clear.
    f.AnywhereRadioButton->setChecked(true);
    EXPECT_TRUE(f.AnyFieldEdit->isEnabled());
    EXPECT_FALSE(f.CaseCheckBox->isEnabled());
}

namespace {
// Adds row selection to the shared main window fixture, for the commands that work on selected
// records.
struct FindAndChange : test::TalkgroupWindow {
    // Selects grid rows (0-based, in the grid's order) as Ctrl+click would.
    void selectRows(std::initializer_list<int> rows) {
        auto* grid = form->DBGrid2;
        // The selection is emptied first because the Select flag used below adds to what is
        // already selected.
        grid->clearSelection();
        // The Rows flag widens the cell in column 0 to its whole row. The numbers are positions in
        // the order shown now, so they must be worked out again after any change that sorts the
        // grid anew.
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
} // namespace

TEST_F(FindAndChange, FindThenFindNextMoveTheGridAndTheStatus) {
    start();
    // The handler has to be in place before the command is triggered, because it plays the user
    // inside the dialog that the command opens. The cast is unchecked and relies on Find opening
    // this window.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TMyFindDialogBox&>(d);
        EXPECT_EQ(f.FindSystemComboBox->itemText(1), "Metro");
        f.FindTalkgroupEdit->setText("12"); // anywhere: 4123 only
        f.OKButton->click();
        return f.result();
    };
    form->action(ui::Command::Find)->trigger();
    EXPECT_EQ(panel(1), "Found");
    EXPECT_EQ(form->Table1().getString("Talkgroup"), "4123");
    // Grid rows follow the sort order and not the record numbers, so recnoAt() translates the
    // current row before it is compared with the table's record.
    auto* model = qobject_cast<ui::TableModel*>(form->DBGrid2->model());
    EXPECT_EQ(model->recnoAt(form->DBGrid2->currentIndex().row()), form->Table1().RecNo());
    EXPECT_TRUE(form->action(ui::Command::FindNext)->isEnabled());
    // One record matches, so the next search runs out: the panel says so, the prompter logs a
    // single beep, and the table stays on 4123. The exact comparison of the log also shows that
    // the successful Find before it logged nothing.
    form->action(ui::Command::FindNext)->trigger();
    EXPECT_EQ(panel(1), "No More Matches Found");
    EXPECT_EQ(prompter.log, QStringList{"beep"});
    EXPECT_EQ(form->Table1().getString("Talkgroup"), "4123");

    // A search without any hit turns Find Next off again, although the earlier hit had turned it
    // on.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TMyFindDialogBox&>(d);
        f.AnyFieldEdit->setText("nowhere");
        f.OKButton->click();
        return f.result();
    };
    form->action(ui::Command::Find)->trigger();
    EXPECT_EQ(panel(1), "No Match Found");
    EXPECT_FALSE(form->action(ui::Command::FindNext)->isEnabled());
}

// Each row of the window has a box that switches it on, and options() returns a value for a row
// only when that box is ticked. A row that is off gives an empty option, which is different from a
// value of false or zero.
TEST(MassChangeWindow, RowsBecomeOptionsAndClearResetsThem) {
    ui::TMassChangeForm f(7, {"Metro", "State"}, {"City"}, {"Police"});
    EXPECT_EQ(f.CountLabel->text(), "7");
    EXPECT_EQ(f.SystemComboBox->count(), 2);
    EXPECT_EQ(f.ConvertTalkGroupComboBox->count(), 6);
    // No conversion is chosen beforehand; -1 is the combo box's index for "nothing selected".
    EXPECT_EQ(f.ConvertTalkGroupComboBox->currentIndex(), -1);
    EXPECT_EQ(f.MassChangeChannelSpinEdit->value(), 1);
    core::MassChangeOptions o = f.options();
    EXPECT_FALSE(o.system || o.renumberFrom || o.lockout || o.talkgroupConversion || o.beepAlert);

    // The rows are set in different ways on purpose: some are on with a value, one has a value but
    // is off, and some are on with their value left as it was.
    f.SystemCheckBox->setChecked(true);
    f.SystemComboBox->setEditText("State");
    f.ServiceEdit->setText("Fire");
    f.ChannelRenumberCheckBox->setChecked(true);
    f.MassChangeChannelSpinEdit->setValue(-3);
    f.LockOutChangeCheckBox->setChecked(true); // to off: the value box is not ticked
    f.BeepAlertCheckBox->setChecked(true);     // ticked, but its row is not on
    f.ChangeTalkgroupCheckBox->setChecked(true);
    f.NotesCheckBox->setChecked(true);
    // 100 characters go into the memo and 80 come out of options(), so the text is cut on the way
    // out.
    f.NotesMemo->setPlainText(QString(100, 'n'));
    o = f.options();
    EXPECT_EQ(o.system, "State");
    EXPECT_FALSE(o.service) << "typed, but its box is off";
    EXPECT_EQ(o.renumberFrom, -3);
    // This compares with false instead of testing for truth: an empty option would not equal
    // false, so the row must be on and carry the value "off".
    EXPECT_EQ(o.lockout, false);
    EXPECT_FALSE(o.beepAlert);
    EXPECT_EQ(o.talkgroupConversion, -1) << "the row on with no conversion chosen";
    EXPECT_EQ(o.notes->size(), 80);

    // Clear resets the values as well as the row boxes: the ticked beep alert, the typed service
    // and the start channel of -3 all go back.
    f.ClearButton->click();
    o = f.options();
    EXPECT_FALSE(o.system || o.renumberFrom || o.lockout || o.notes || o.talkgroupConversion);
    EXPECT_FALSE(f.BeepAlertCheckBox->isChecked());
    EXPECT_TRUE(f.ServiceEdit->text().isEmpty());
    EXPECT_EQ(f.MassChangeChannelSpinEdit->value(), 1);
}

// Runs the mass change over the filtered records while the custom order is on. The change touches
// System and Channel, the very fields that the order and the filter depend on.
TEST_F(FindAndChange, MassChangeOfAllVisibleKeepsTheOrderAndCounts) {
    start();
    form->UseCustomIndex->click(); // system, bank, channel
    auto* system = find<QComboBox>("SystemFilterComboBox");
    system->setEditText("Metro");
    // The panel reads shown (total): three of the four records pass the Metro filter. The dialog
    // must then show the same 3.
    ASSERT_EQ(panel(3), "3 (4)");
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TMassChangeForm&>(d);
        EXPECT_EQ(f.CountLabel->text(), "3");
        EXPECT_EQ(f.SystemComboBox->itemText(0), "Metro") << "the filter list without ***ALL***";
        f.SystemCheckBox->setChecked(true);
        f.SystemComboBox->setEditText("State");
        f.ChannelRenumberCheckBox->setChecked(true);
        f.MassChangeChannelSpinEdit->setValue(5);
        f.OKButton->click();
        return f.result();
    };
    // One yes is queued for the confirmation that the command asks for.
    prompter.answers = {true};
    form->action(ui::Command::MassChangeAll)->trigger();
    EXPECT_EQ(prompter.log.first(), "question: Are you sure you want to change all of these records?");
    EXPECT_EQ(prompter.log.last(), "hide");
    EXPECT_TRUE(form->UseCustomIndex->isChecked()) << "the custom order again";
    // The filter still asks for Metro while the three records now say State, so none of the four
    // is shown.
    EXPECT_EQ(panel(3), "0 (4)") << "every record left the system filter";
    system->setEditText("***ALL***");
    // Records 2, 3 and 4 took channels 5, 6 and 7 in file order, and now sort among the State ones.
    EXPECT_EQ(talkgroups(), (V{"200", "100", "300", "4123"}));
    EXPECT_TRUE(form->menuBar()->isEnabled());
}

TEST_F(FindAndChange, SelectedRowsChangeDeleteAndSelectNone) {
    start();
    // Select None comes first so that the delete surely starts with no rows. It then ends in a
    // message, without a question or a dialog.
    form->action(ui::Command::SelectNone)->trigger();
    form->action(ui::Command::DeleteSelected)->trigger();
    EXPECT_EQ(prompter.log, QStringList{"message: Please select 1 or more rows first."});
    EXPECT_TRUE(dialogsShown.isEmpty());

    // Rows 3 and 1 are 300 and 200. They are given out of order, and the dialog still counts 2.
    selectRows({3, 1}); // Default order: 100, 200, 4123, 300
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TMassChangeForm&>(d);
        EXPECT_EQ(f.CountLabel->text(), "2");
        f.ChangeTalkgroupCheckBox->setChecked(true);
        f.ConvertTalkGroupComboBox->setCurrentIndex(3); // decimal to hexadecimal
        f.OKButton->click();
        return f.result();
    };
    prompter.answers = {true};
    // The log still holds the message from the empty delete, so it is cleared to make the next
    // entries start at index 0.
    prompter.log.clear();
    form->action(ui::Command::MassChangeSelected)->trigger();
    EXPECT_EQ(prompter.log.mid(0, 2),
              (QStringList{"question: Are you sure you want to Change All of these Selected records?",
                           "status: Changing..."}));
    // 200 is C8 and 300 is 12C in hexadecimal, padded to four digits. 012C stays last, as 300 was,
    // so the grid is not ordered by the talkgroup text alone.
    EXPECT_EQ(talkgroups(), (V{"00C8", "100", "4123", "012C"})) << "200 and 300 converted; 00C8 sorts first";

    // These are rows of the new order: 0 is 00C8 and 2 is 4123.
    selectRows({0, 2});
    prompter.answers = {true};
    form->action(ui::Command::DeleteSelected)->trigger();
    // The total stays 4 because deleted records are still counted until the file is packed.
    EXPECT_EQ(panel(3), "2 (4)");
    EXPECT_EQ(talkgroups(), (V{"100", "012C"}));
}

TEST_F(FindAndChange, TheFindStatusGivesWayWhenTheRecordsChange) {
    start();
    find<QComboBox>("SystemFilterComboBox")->setEditText("Metro");
    // The find result is written to the same panel as the filter text, so that text is kept here
    // to compare with at the end.
    const QString filter = panel(1);
    // An empty text would make the last comparison meaningless, so the test stops here if there is
    // none.
    ASSERT_FALSE(filter.isEmpty());
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TMyFindDialogBox&>(d);
        f.AnyFieldEdit->setText("nowhere");
        f.OKButton->click();
        return f.result();
    };
    form->action(ui::Command::Find)->trigger();
    ASSERT_EQ(panel(1), "No Match Found");
    // A bulk delete changes what is shown: the find's word goes, the filter it covered comes back.
    selectRows({0});
    prompter.answers = {true};
    form->action(ui::Command::DeleteSelected)->trigger();
    // Metro showed three records and one was deleted, which leaves 2 of 4.
    EXPECT_EQ(panel(3), "2 (4)");
    EXPECT_EQ(panel(1), filter);
}
