// The main window's bulk commands: mass change and delete of the visible or the selected records.
#include "ui/main/main_form.h"

#include "core/bulk_backup.h"
#include "core/mass_change.h"
#include "core/text_codec.h"
#include "ui/dialogs/mass_change_form.h"
#include "ui/main/record_panel.h"
#include "ui/widgets/filter_row.h"
#include "ui/widgets/table_model.h"

#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace qv::ui {

using engine::EngineError;

// Serves both mass-change commands as their chooseOptions hook; nullopt stands for a dialog that
// was not accepted.
std::optional<core::MassChangeOptions> TMainForm::chooseMassChange(long count) {
    TMassChangeForm form(count, FilterRow::entries(SystemFilterComboBox, 1),
                         FilterRow::entries(UserFilterComboBox, 1),
                         FilterRow::entries(ClassFilterComboBox, 1), this);
    if (runDialog(form) != QDialog::Accepted) return std::nullopt;
    return form.options();
}

// Qt lists selected rows in no promised order, so they are sorted to handle the records from top
// to bottom. Rows without a record number above zero are left out.
std::vector<long> TMainForm::selectedRecnos() const {
    QModelIndexList rows = DBGrid2->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<long> out;
    for (const QModelIndex& row : rows)
        if (const long recno = model_->recnoAt(row.row()); recno > 0) out.push_back(recno);
    return out;
}

// The frame shared by the four bulk commands: it posts a pending edit, locks the window, runs
// `loop`, then unlocks and reloads. If the edit cannot be posted, nothing runs. `loop` may throw
// EngineError but nothing else, as another exception would bypass the steps that restore
// countsChanged and enable the window.
void TMainForm::runBulk(const std::function<void()>& loop) {
    if (!postPending()) return;
    // While the loop lets events run, only the status dialog's Cancel is meant to be pressed, and
    // the counts are refreshed once at the end rather than after every record.
    std::vector<QWidget*> shut = {menuBar(), centralWidget()};
    for (QToolBar* bar : findChildren<QToolBar*>())
        shut.push_back(bar);
    for (QWidget* w : shut)
        w->setEnabled(false);
    auto counts = std::exchange(rules_.countsChanged, nullptr);
    try {
        loop();
    } catch (const EngineError& e) {
        prompter_.hideStatus();
        showEngineError(core::fromTable(e.what()));
    }
    // From here on the steps also run after an EngineError, because records handled before it may
    // have changed and the window has to show them.
    rules_.countsChanged = std::move(counts);
    for (QWidget* w : shut)
        w->setEnabled(true);
    EnableMenus();
    UpdateRecordCount();
    Panel1->clearChanges();
    Panel1->load();
    model_->refresh(true);
    syncFromTable();
}

void TMainForm::MassChange1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.chooseOptions = [this](long count) { return chooseMassChange(count); };
    // Back to the order in force: the custom one is rebuilt, so changed records fall into place.
    const bool sorted = UseCustomIndex->isChecked();
    bulk.restoreOrder = [this, sorted] {
        if (sorted)
            UseCustomIndexClick();
        else
            UseNormalIndexClick();
    };
    runBulk([&] { withBackup("mass change", [&] { return bulk.changeVisible().records; }); });
}

void TMainForm::MassChangeSelectedRowsClick() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.chooseOptions = [this](long count) { return chooseMassChange(count); };
    // The record numbers are collected before the loop starts, so a selection that changes while
    // it runs does not alter which records are handled.
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { withBackup("mass change", [&] { return bulk.changeSelected(rows).records; }); });
}

void TMainForm::DeleteAllVisiblewithCurrentFilter1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    // Lets the bulk code clear this window's filters without knowing the window.
    bulk.clearFilters = [this] { ClearFilters1Click(); };
    runBulk([&] { withBackup("bulk delete", [&] { return bulk.deleteVisible().records; }); });
}

void TMainForm::DeleteAllSelectedRows1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    // Collected up front as in MassChangeSelectedRowsClick; here rows may also vanish from the
    // grid during the loop.
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { withBackup("bulk delete", [&] { return bulk.deleteSelected(rows).records; }); });
}

// Calls `change` only once a copy of the table file has been taken; otherwise it shows the reason
// and leaves the records alone. `change` returns the number of records it handled, and a number
// above zero makes finish keep the copy for UndoLastBulkChange1Click.
void TMainForm::withBackup(const QString& operation, const std::function<long()>& change) {
    // The copy is taken before the options are asked for; a change of no record drops it again.
    core::BulkBackup backup;
    QString why;
    if (!backup.take(QString::fromStdString(db_.table().path()), operation, &why)) {
        prompter_.message(why, core::Prompter::Icon::Warning);
        return;
    }
    if (change() > 0) backup.finish();
}

void TMainForm::UndoLastBulkChange1Click() {
    // An edit still pending is posted before the check, so the check sees the file with that edit
    // in it.
    if (!db_.isOpen() || !postPending()) return;
    const QString path = QString::fromStdString(db_.table().path());
    const core::UndoCheck check = core::checkUndo(path);
    if (!check.possible) {
        prompter_.message(check.reason, core::Prompter::Icon::Information);
        return;
    }
    const QString what =
        QString("the %1 of %2").arg(check.entry.operation, check.entry.when.toString("yyyy-MM-dd HH:mm:ss"));
    // Giving both values to one arg call fills the places in a single pass, so a "%2" inside the
    // first text is not taken for a place to fill.
    if (!prompter_.question(QString("Undo %1?\n%2 is put back as it was before it.")
                                .arg(what, QString::fromStdString(db_.table().fileName()))))
        return;
    // The table is closed while its file is put back, then opened again whether or not that
    // worked, so the user is not left without a table. `path` and `what` were built beforehand and
    // do not depend on the open table.
    db_.close();
    QString error;
    const bool undone = core::undoBulkChange(check, &error);
    openFile(path);
    ApplyFilterClick();
    if (undone)
        prompter_.message("Undid " + what + ".", core::Prompter::Icon::Information);
    else
        prompter_.message(error, core::Prompter::Icon::Warning);
}

void TMainForm::SelectNone1Click() {
    if (db_.isOpen()) DBGrid2->clearSelection();
}

} // namespace qv::ui
