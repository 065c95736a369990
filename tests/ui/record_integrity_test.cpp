// What the main window stores and shows is what the user typed and posted: typing into an empty
// view, the new record's row, cell edits, the highlight, dates of a mass change, pack, deleted
// records and text the table cannot hold.
#include "talkgroup_window_fixture.h"

#include "ui/dialogs/mass_change_form.h"
#include "ui/main/record_panel.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/table_model.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace qv;
using engine::Table;

namespace {

struct RecordIntegrity : test::TalkgroupWindow {
    // The cast gives null if the grid has a model of another type. The tests use the result
    // unchecked, so the grid must have its TableModel by then.
    ui::TableModel* model() { return qobject_cast<ui::TableModel*>(form->DBGrid2->model()); }
    // Finds the column by the field it shows, so the tests do not depend on the order of the
    // grid's columns. "?" means no column shows the field, which an empty cell could not tell.
    QString cell(int row, const char* field) {
        const int f = form->Table1().fieldIndex(field);
        for (int c = 0; c < model()->columnCount(); ++c)
            if (model()->fieldAt(c) == f) return model()->index(row, c).data().toString();
        return "?";
    }
    // Types as a user does: each key goes to whatever has the focus at that moment.
    void typeIntoFocus(const QString& text) {
        // The focus is asked for before every key. If one key moved it, the rest would land in
        // another control, and the test would see the text split between the two.
        for (QChar ch : text) {
            QWidget* focus = QApplication::focusWidget();
            // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
            ASSERT_TRUE(focus);
            QTest::keyClicks(focus, QString(ch));
        }
    }
};

TEST_F(RecordIntegrity, TypingIntoAnEmptyViewStaysInItsFieldAndIsNotPostedUnasked) {
    start();
    // Takes the place of the file dialog and must be set before the command is triggered.
    form->chooseNewFile = [this](const QString&) { return QString::fromStdString(dir.file("EMPTY.DBF")); };
    form->action(ui::Command::New)->trigger();
    ASSERT_TRUE(form->Table1().isOpen());
    // Qt reports a focus widget only for an active window, and typeIntoFocus() depends on one.
    QApplication::setActiveWindow(form.get());
    form->Panel1->SystemDBComboBox->setFocus();
    typeIntoFocus("Metro County 800");
    EXPECT_EQ(form->Panel1->SystemDBComboBox->currentText(), "Metro County 800");
    EXPECT_EQ(form->Panel1->TalkgroupDBEdit->text(), "");
    EXPECT_EQ(form->Panel1->LockoutDBCheckBox->isChecked(), false) << "the new record's defaults show";
    EXPECT_EQ(form->Table1().state(), Table::State::Insert);
    EXPECT_EQ(model()->rowCount(), 1) << "the new record's row";

    // Changing the filter asks; No keeps the file empty.
    prompter.answers = {false};
    // The question comes up inside this call, so its answer has to be queued beforehand.
    form->SystemFilterComboBox->setEditText("M");
    EXPECT_TRUE(prompter.log.contains(
        "question: Save the changes to the record you are editing before the filter changes?"));
    // The row on the screen was never in the file: the model counted 1 while the record was being
    // entered, and the table counts 0 once it is dropped.
    EXPECT_EQ(form->Table1().RecCount(), 0);
    EXPECT_EQ(form->Table1().state(), Table::State::Browse);
}

TEST_F(RecordIntegrity, TheGridShowsOnlyRecordsThatExistAndThePanelFollowsCellEdits) {
    start();
    form->Table1().First();
    // The table was moved directly, not through the window, so the form has to be told to follow.
    form->syncFromTable();
    const QString first = cell(0, "Talkgroup");
    form->action(ui::Command::InsertNewRecord)->trigger();
    ASSERT_EQ(form->Table1().state(), Table::State::Insert);
    // The four records of the file plus the one being entered. It stands last, which is row 4
    // counted from 0.
    EXPECT_EQ(model()->rowCount(), 5) << "a row of its own for the new record";
    EXPECT_EQ(cell(0, "Talkgroup"), first) << "the current record's row keeps its record";
    EXPECT_EQ(form->DBGrid2->currentIndex().row(), 4);
    form->DBNavigator1->button(ui::DBNavigator::Cancel)->click();
    EXPECT_EQ(model()->rowCount(), 4) << "the cancelled record leaves the screen";
    EXPECT_EQ(form->Table1().RecCount(), 4);

    // The column is looked up by field and not written as a number, as in cell().
    const int column = [&] {
        for (int c = 0; c < model()->columnCount(); ++c)
            if (model()->fieldAt(c) == form->Table1().fieldIndex("CH_Name")) return c;
        return -1;
    }();
    // Edits through the model, as a cell editor does. No syncFromTable() follows, so the panel has
    // to pick up the change by itself.
    ASSERT_TRUE(model()->setData(model()->index(0, column), "Edited", Qt::EditRole));
    EXPECT_EQ(form->Panel1->CHNameDBEdit->text(), "Edited");
    // Only the six characters of "Edited" are compared, so padding behind the text does not
    // matter.
    EXPECT_EQ(form->Table1().getString("CH_Name").substr(0, 6), "Edited");
}

TEST_F(RecordIntegrity, KeyboardMovesTheHighlightWithTheCurrentRecord) {
    start();
    auto* grid = form->DBGrid2;
    grid->setFocus();
    // Starting at row 1, neither first nor last, makes both key presses below a real move.
    grid->setCurrentIndex(model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    const int last = model()->rowCount() - 1;
    // Compared through recnoAt because a row's place on the screen need not be its record number.
    EXPECT_EQ(form->Table1().RecNo(), model()->recnoAt(last));
    // Exactly one selected row: the highlight must leave the old row as well as reach the new one.
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().first().row(), last);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(form->Table1().RecNo(), model()->recnoAt(0));
}

TEST_F(RecordIntegrity, MassChangeTakesFourDigitYearsAndRefusesOtherForms) {
    start();
    // The order matters: the refused forms come after "7/4/99", so the table still holds 4 July
    // 1999 when they are tried, and that is the date checked as unchanged. A two-digit 99 is taken
    // as 1999, while the three digits of 202 are refused.
    const struct {
        const char* typed;
        engine::Date stored; // empty: refused, nothing changed
    } cases[] = {
        {"07/04/2002", {2002, 7, 4}}, {"7/4/99", {1999, 7, 4}}, {"07/04/202", {}}, {"2002-07-04", {}}};
    for (const auto& c : cases) {
        // Works the dialog in the user's place. The cast is unchecked, so the next dialog to open
        // must be the mass change form. c is held by reference, which is enough because the dialog
        // opens and ends within this round.
        nextDialog = [&c](QDialog& d) {
            auto& f = static_cast<ui::TMassChangeForm&>(d);
            f.DateCheckBox->setChecked(true);
            f.DateEdit->clear();
            // Typed key by key, not set as text, so the edit's own handling of input takes part.
            QTest::keyClicks(f.DateEdit, c.typed);
            f.OKButton->click();
            return f.result();
        };
        prompter.answers = {true};
        prompter.log.clear();
        form->action(ui::Command::MassChangeAll)->trigger();
        auto& t = form->Table1();
        // Record numbers begin at 1 and run up to RecCount() itself.
        for (long r = 1; r <= t.RecCount(); ++r) {
            t.GoTo(r);
            if (!c.stored.empty()) {
                EXPECT_EQ(t.getDate("Date"), c.stored) << c.typed;
            }
        }
        if (c.stored.empty()) {
            EXPECT_TRUE(prompter.log.join("|").contains("is not a date for Date")) << c.typed;
            t.GoTo(1);
            EXPECT_EQ(t.getDate("Date"), (engine::Date{1999, 7, 4})) << "unchanged after " << c.typed;
        }
    }
}

TEST_F(RecordIntegrity, PackAsksWithTheCountAndDeletedRecordsShowAndComeBack) {
    start();
    auto& t = form->Table1();
    t.First();
    form->syncFromTable();
    // Kept because the current record may be another one after the delete.
    const long doomed = t.RecNo();
    prompter.answers = {true};
    form->DBNavigator1->button(ui::DBNavigator::Delete)->click();
    // Deleted records have to be shown first; only then can the model have a row for this one.
    form->action(ui::Command::ShowDeletedRecords)->trigger();
    t.GoTo(doomed);
    form->syncFromTable();
    const int row = model()->rowOf(t.RecNo());
    ASSERT_GE(row, 0);
    EXPECT_TRUE(model()->index(row, 0).data(Qt::FontRole).value<QFont>().strikeOut());
    // Compares with a row that was not deleted: row 1 when the deleted one is row 0, otherwise row
    // 0.
    EXPECT_FALSE(model()->index(row == 0 ? 1 : 0, 0).data(Qt::FontRole).value<QFont>().strikeOut());

    prompter.answers = {false};
    form->action(ui::Command::Pack)->trigger();
    EXPECT_EQ(prompter.log.last(),
              "question: Pack removes 1 deleted record from QVFILE1.DBF for good. Pack now?");
    // A deleted record still counts until a pack removes it, so the number is 4 with one of them
    // marked.
    EXPECT_EQ(t.RecCount(), 4);

    // Works on the current record, so the table must still stand on the deleted one after the
    // refused pack.
    form->action(ui::Command::UndeleteRecord)->trigger();
    EXPECT_FALSE(t.Deleted());
    EXPECT_EQ(panel(4), "");
    // Emptied so that the comparison below sees only what the second pack says.
    prompter.log.clear();
    form->action(ui::Command::Pack)->trigger();
    EXPECT_EQ(prompter.log, QStringList{"message: There are no deleted records to remove."});
    EXPECT_EQ(t.RecCount(), 4);
}

TEST_F(RecordIntegrity, TextTheTableCannotHoldIsRefusedBeforePosting) {
    start();
    auto& t = form->Table1();
    t.First();
    form->syncFromTable();
    const std::string before = t.getString("CH_Name");
    // The event is built by hand with the character as its text and no key code. Code page 1252
    // has no omega, so a table in that code page cannot store it.
    QKeyEvent omega(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ω"));
    QApplication::sendEvent(form->Panel1->CHNameDBEdit, &omega);
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    EXPECT_TRUE(prompter.log.join("|").contains("Ch. Name")) << prompter.log.join("|").toStdString();
    // The refused post leaves the record open with its edits; Cancel below then brings back the
    // stored text.
    EXPECT_EQ(t.state(), Table::State::Edit) << "kept for the user to mend";
    form->DBNavigator1->button(ui::DBNavigator::Cancel)->click();
    EXPECT_EQ(t.getString("CH_Name"), before);
}

} // namespace
