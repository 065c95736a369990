// The main window's current record: grid, record panel and navigator kept in step with the table.
#include "ui/main/main_form.h"

#include "core/filter_row.h"
#include "core/text_codec.h"
#include "ui/main/file_association.h"
#include "ui/main/record_panel.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/filter_row.h"
#include "ui/widgets/table_model.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

namespace qv::ui {

using engine::EngineError;
using engine::Table;

// Callers change or move the table first and call this last. It only shows the state it finds and
// posts nothing, so pending edits must be settled or deliberately kept before the call.
void TMainForm::syncFromTable() {
    cursor_.refresh([this] {
        Table& t = db_.table();
        model_->refresh();
        // The highlight follows the current record (the new row while inserting).
        if (t.isOpen()) cursor_.showRow(model_->currentRow());
        // Typed but unstored text survives a refresh because the panel is reloaded only when it
        // holds no changes. A caller that means to drop the text must call clearChanges() first,
        // as onNavigator() and deleteCurrentRecord() do.
        if (!Panel1->hasChanges()) Panel1->load();
        StatusPanel[3]->setText(t.isOpen() && t.Deleted() ? "Deleted" : "");
        updateEmptyNote();
        DBNavigator1->sync(&t);
        EnableMenus();
    });
}

void TMainForm::updateEmptyNote() {
    Table& t = db_.table();
    QString note;
    // The reasons are tried in order and the first match wins. With a custom filter in force on a
    // file of 0 records, the note names the custom filter, not the empty file.
    if (t.isOpen() && model_->rowCount() == 0) {
        const QString filterWords = core::describeEmptyFilterRow(filterRow->texts());
        if (customFilterInForce_)
            note = "No records match the custom filter " + customFilterExpression_ + ".";
        else if (t.RecCount() == 0)
            note = "This database has no records yet: type into the fields above, or choose Edit > Insert "
                   "New Record.";
        else if (filterWords == "No records") // no restriction: every record is marked deleted
            note = "Every record is marked deleted. Filter > Show Deleted Records shows them; File > Pack "
                   "removes them.";
        else
            note = filterWords + ".";
    }
    EmptyNote->setText(note);
    EmptyNote->setVisible(!note.isEmpty());
    if (!note.isEmpty()) {
        // Leaves 20 pixels on each side of the note but never goes below 200 wide: a viewport of
        // 800 gives 760, one of 220 gives 200. The width is fixed before adjustSize(), which then
        // has only the height to settle.
        EmptyNote->setFixedWidth(std::max(200, DBGrid2->viewport()->width() - 40));
        EmptyNote->adjustSize();
        EmptyNote->move(20, 20);
    }
}

void TMainForm::onGridRowChanged() {
    const long recno = cursor_.movedTo();
    const bool inserting = db_.table().state() == Table::State::Insert;
    // Landing on the record that is already current is no move, except during an insert, when the
    // pending new record must still be posted before the grid row can be taken up.
    if (recno <= 0 || (recno == db_.table().RecNo() && !inserting)) return;
    if (!postPending()) {
        syncFromTable(); // stay on the record that could not be posted
        return;
    }
    db_.table().GoTo(recno);
    Panel1->load();
    syncFromTable();
}

// Returns false only when the user chose to save and the post failed; the filter must then stay as
// it is. Answering no discards the edit and returns true.
bool TMainForm::leaveRecordForFilter() {
    Table& t = db_.table();
    if (!t.isOpen() || t.state() == Table::State::Browse) return true;
    // A new record nobody typed into holds only its defaults and is dropped; a record the user
    // changed is posted only when the user says so.
    if (t.state() == Table::State::Insert && !Panel1->hasChanges()) {
        t.Cancel();
        Panel1->load();
        return true;
    }
    if (prompter_.question("Save the changes to the record you are editing before the filter changes?"))
        return postPending();
    t.Cancel();
    Panel1->clearChanges();
    Panel1->load();
    return true;
}

// Moves the panel's text into the table's record, then posts it. On false the panel's changes are
// not cleared, so the user can correct them, and callers must stop before moving or changing the
// record. With no edit under way it returns true without reading the panel.
bool TMainForm::postPending() {
    Table& t = db_.table();
    if (!t.isOpen() || t.state() == Table::State::Browse) return true;
    const QString error = Panel1->store();
    if (!error.isEmpty()) {
        showEngineError(error);
        return false;
    }
    try {
        if (!t.Post()) return false;
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
        return false;
    }
    Panel1->clearChanges();
    return true;
}

void TMainForm::beginEdit() {
    Table& t = db_.table();
    // Does nothing when an edit or insert is already under way, so repeated calls cannot restart
    // it.
    if (!t.isOpen() || t.state() != Table::State::Browse || db_.readOnly()) return;
    try {
        if (t.RecNo() <= 0) {
            // Typing into an empty view starts a new record. The keystroke stays in the field it
            // was typed into, and the defaults the new record takes show in the other fields.
            cursor_.startTypedRecord([&] { t.Append(); });
            Panel1->loadUntouched();
            model_->refresh(true);
        } else {
            t.Edit();
        }
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    DBNavigator1->sync(&t);
}

void TMainForm::onNavigator(int button) {
    Table& t = db_.table();
    if (!t.isOpen()) return;
    switch (button) {
    case DBNavigator::First:
    case DBNavigator::Prior:
    case DBNavigator::Next:
    case DBNavigator::Last:
        // The pending edit belongs to the record being left, so it is posted before the move; a
        // failed post cancels the move.
        if (!postPending()) return;
        if (button == DBNavigator::First) t.First();
        if (button == DBNavigator::Prior) t.Prior();
        if (button == DBNavigator::Next) t.Next();
        if (button == DBNavigator::Last) t.Last();
        break;
    case DBNavigator::Insert:
        InsertNewRecord1Click();
        return;
    case DBNavigator::Delete:
        deleteCurrentRecord(true);
        return;
    case DBNavigator::Edit:
        beginEdit();
        break;
    case DBNavigator::Post:
        if (!postPending()) return; // what was typed stays for the user to mend
        break;
    case DBNavigator::Cancel:
        t.Cancel();
        Panel1->clearChanges();
        break;
    case DBNavigator::Refresh:
        if (!postPending()) return;
        t.Refresh();
        break;
    }
    // Reached by the cases that break. Clearing the changes here is what lets syncFromTable()
    // reload the panel from the record that is now current.
    Panel1->clearChanges();
    syncFromTable();
}

void TMainForm::InsertNewRecord1Click() {
    Table& t = db_.table();
    if (!t.isOpen()) return;
    if (DBGrid2->hasFocus() && Panel1->isVisible()) Panel1->focusField("System");
    if (!postPending()) return;
    try {
        t.Insert();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    Panel1->load();
    syncFromTable();
}

void TMainForm::deleteCurrentRecord(bool confirm) {
    Table& t = db_.table();
    if (!t.isOpen() || t.RecNo() <= 0 || db_.readOnly()) return;
    // A record still being inserted is simply abandoned: there is no question and no Delete()
    // call, even when confirm is true.
    if (t.state() == Table::State::Insert) {
        t.Cancel();
        Panel1->clearChanges();
        syncFromTable();
        return;
    }
    if (confirm && !prompter_.question("Delete record?")) return;
    // Pending edits are dropped rather than posted, so a value that would not post cannot block
    // the delete. This comes after the question, so answering no leaves the edit untouched.
    t.Cancel();
    Panel1->clearChanges();
    try {
        t.Delete();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::UndeleteRecord1Click() {
    Table& t = db_.table();
    if (!t.isOpen() || t.RecNo() <= 0 || !t.Deleted()) return;
    if (!postPending()) return;
    try {
        t.Recall();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    UpdateRecordCount();
    model_->refresh(true);
    syncFromTable();
}

void TMainForm::Copy1Click() {
    if (!db_.isOpen()) return;
    // Puts what was typed into the record before it is copied. Nothing is posted, so the edit
    // stays open.
    Panel1->store();
    rules_.copy(db_.table());
    EnableMenus();
}

void TMainForm::Paste1Click() {
    if (!db_.isOpen() || db_.table().RecNo() <= 0) return;
    // Earlier edits are posted first, so a failed post stops the paste before it touches the
    // record.
    if (!postPending()) return;
    try {
        rules_.paste(db_.table());
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    Panel1->load();
    model_->refresh(true);
    DBNavigator1->sync(&db_.table());
}

void TMainForm::openFileFromNotes() {
    // The cut to 255 characters comes before the trim, so leading blanks use up the allowance: 10
    // of them leave at most 245 characters for the name.
    const QString name = Panel1->NotesDBMemo->toPlainText().left(255).trimmed();
    if (name.isEmpty()) return;
    if (!openWithAssociation(name)) {
        prompter_.beep();
        prompter_.message("No File Association Found for: " + name, core::Prompter::Icon::Information);
    }
}

} // namespace qv::ui
