// What the main window shows: the custom filter, the custom sort and Find.
#include "ui/main/main_form.h"

#include "core/custom_filter.h"
#include "core/custom_sort.h"
#include "core/find_records.h"
#include "core/text_codec.h"
#include "ui/dialogs/custom_filter_form.h"
#include "ui/dialogs/custom_index_form.h"
#include "ui/dialogs/find_dialog_box.h"
#include "ui/main/record_panel.h"
#include "ui/widgets/filter_row.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>

namespace qv::ui {

using engine::Table;

void TMainForm::EditCustomFilter1Click() {
    if (!db_.isOpen()) return;
    TCustomFilterForm dialog(settings_, customFilterExpression_, this);
    // Gives the dialog nullopt for an expression the table accepts; otherwise shows the problem
    // and returns its position in the text.
    dialog.checkExpression = [this](const QString& text) -> std::optional<int> {
        const auto problem = core::checkFilterExpression(db_.table(), text);
        if (!problem) return std::nullopt;
        prompter_.message(core::invalidQueryText(*problem));
        return problem->position;
    };
    const int result = runDialog(dialog);
    // A text saved as default stays current even when the window is cancelled afterwards.
    customFilterExpression_ = dialog.currentFilter();
    if (result == QDialog::Accepted) applyCustomFilterExpression();
}

void TMainForm::UseCustomFilter1Click() {
    if (!db_.isOpen()) return;
    // The stored default replaces whatever expression was current, even if applying it then fails.
    customFilterExpression_ = core::readDefaultCustomFilter(settings_);
    applyCustomFilterExpression();
}

void TMainForm::applyCustomFilterExpression() {
    // Pending edits are posted before the view changes. If that or the filter fails, the filter
    // flag, status text and record count stay as they were.
    if (!postPending()) return;
    if (!core::applyCustomFilter(db_.table(), customFilterExpression_, prompter_)) return;
    // A blank expression shows the table without a custom filter, so it does not count as one in
    // force.
    customFilterInForce_ = !customFilterExpression_.trimmed().isEmpty();
    setStatusText(customFilterExpression_);
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::syncSortButtons() {
    Table& t = db_.table();
    // A closed table gives 0, and the test for more than 0 keeps that from matching an index order
    // of 0.
    const int custom = t.isOpen() ? t.TagArea(core::kCustomTag) : 0;
    if (custom > 0 && t.IndexOrder() == custom)
        UseCustomIndex->setChecked(true);
    else
        UseNormalIndex->setChecked(true);
}

void TMainForm::UseCustomIndexClick() {
    if (!db_.isOpen() || !postPending()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto outcome = customSort_->apply(db_.table());
    // Restored before the outcome is handled, so a dialog opened below does not appear under the
    // wait cursor.
    QApplication::restoreOverrideCursor();
    // The buttons follow the table's actual order, not the click, so a sort that did not take
    // effect does not stay checked.
    syncSortButtons();
    switch (outcome) {
    case core::CustomSort::Outcome::NoExpression:
        syncFromTable();
        EditCustomIndexClick(); // its OK applies the custom sort again
        return;
    case core::CustomSort::Outcome::ExclusiveOpenFailed:
        syncFromTable();
        endProgram();
        return;
    case core::CustomSort::Outcome::Sorted:
    case core::CustomSort::Outcome::NotSorted:
        break;
    }
    ApplyFilterClick(); // a custom filter in force gives way to the filter row
    syncFromTable();
}

void TMainForm::UseNormalIndexClick() {
    if (!db_.isOpen() || !postPending()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    customSort_->normal(db_.table());
    QApplication::restoreOverrideCursor();
    syncSortButtons();
    ApplyFilterClick();
    syncFromTable();
}

void TMainForm::EditCustomIndexClick() {
    if (!db_.isOpen()) return;
    TCustomIndexForm dialog(*customSort_, this);
    if (runDialog(dialog) == QDialog::Accepted) UseCustomIndexClick();
}

// ------------------------------------------------------------------ find

void TMainForm::Find1Click() {
    if (!db_.isOpen() || !postPending()) return;
    TMyFindDialogBox dialog(FilterRow::entries(SystemFilterComboBox, 0),
                            FilterRow::entries(UserFilterComboBox, 0),
                            FilterRow::entries(ClassFilterComboBox, 0), this);
    // The dialog starts from the criteria last accepted; a cancelled one leaves them and the
    // search expression alone.
    if (lastFind_) dialog.setCriteria(*lastFind_);
    if (runDialog(dialog) != QDialog::Accepted) return;
    lastFind_ = dialog.criteria();
    // Kept in a member because Find Next searches with the same expression.
    findExpression_ = core::buildFindExpression(*lastFind_);
    QString status;
    const auto result = core::findFirst(db_.table(), findExpression_, prompter_, status);
    showFindStatus(status);
    // Stored before EnableMenus(), so that the menus are updated after this search's result is
    // known.
    lastFindFound_ = result == core::FindResult::Found;
    EnableMenus();
    Panel1->load();
    syncFromTable();
}

// Continues with the expression that Find1Click() built. It leaves lastFindFound_ as the first
// search set it, whatever this search returns.
void TMainForm::FindNext1Click() {
    if (!db_.isOpen() || !postPending()) return;
    QString status;
    core::findNext(db_.table(), findExpression_, prompter_, status);
    showFindStatus(status);
    Panel1->load();
    syncFromTable();
}

} // namespace qv::ui
