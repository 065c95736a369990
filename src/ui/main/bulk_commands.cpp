// The main window's bulk commands: mass change and delete of the visible or the selected records.
#include "ui/main/main_form.h"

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

std::optional<core::MassChangeOptions> TMainForm::chooseMassChange(long count) {
    TMassChangeForm form(count, FilterRow::entries(SystemFilterComboBox, 1),
                         FilterRow::entries(UserFilterComboBox, 1),
                         FilterRow::entries(ClassFilterComboBox, 1), this);
    if (runDialog(form) != QDialog::Accepted) return std::nullopt;
    return form.options();
}

std::vector<long> TMainForm::selectedRecnos() const {
    QModelIndexList rows = DBGrid2->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<long> out;
    for (const QModelIndex& row : rows)
        if (const long recno = model_->recnoAt(row.row()); recno > 0) out.push_back(recno);
    return out;
}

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
    runBulk([&bulk] { bulk.changeVisible(); });
}

void TMainForm::MassChangeSelectedRowsClick() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.chooseOptions = [this](long count) { return chooseMassChange(count); };
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { bulk.changeSelected(rows); });
}

void TMainForm::DeleteAllVisiblewithCurrentFilter1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.clearFilters = [this] { ClearFilters1Click(); };
    runBulk([&bulk] { bulk.deleteVisible(); });
}

void TMainForm::DeleteAllSelectedRows1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { bulk.deleteSelected(rows); });
}

void TMainForm::SelectNone1Click() {
    if (db_.isOpen()) DBGrid2->clearSelection();
}

} // namespace qv::ui
