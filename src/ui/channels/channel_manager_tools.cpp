// The Channel Manager's Edit-menu tools and imports: find, mass change, text and Beaconlog import.
#include "ui/channels/channel_manager_form.h"

#include "channels/beaconlog_import.h"
#include "channels/channel_find.h"
#include "channels/channel_mass_change.h"
#include "channels/text_import.h"
#include "core/bulk_backup.h"
#include "core/find_records.h"
#include "core/prompter.h"
#include "core/talkgroup_file.h"
#include "core/text_codec.h"
#include "ui/channels/bl_import_form.h"
#include "ui/channels/ch_import_form.h"
#include "ui/channels/channel_table_model.h"
#include "ui/channels/cm_find_dialog_box.h"
#include "ui/channels/cm_mass_change_form.h"
#include "ui/widgets/db_navigator.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <QAction>
#include <QComboBox>
#include <QTableView>

namespace qv::ui {

namespace {
// The user or class values of a reference table, in its order.
QStringList listOf(const std::function<const engine::Table*()>& source, const char* field) {
    QStringList items;
    const engine::Table* t = source ? source() : nullptr;
    // An unset source, a null table and a closed table all give an empty list, so callers can open
    // their dialogs without checking whether the user or class table is there.
    if (!t || !t->isOpen()) return items;
    // The cast lets the table calls below run on a non-const reference; this function itself only
    // reads through it, and callers rely on that.
    auto& table = const_cast<engine::Table&>(*t);
    for (uint32_t r : table.visibleRecords())
        items << core::fromTable(table.fieldText(table.fieldIndex(field), table.recordData(r))).trimmed();
    return items;
}
} // namespace

// Sorts a drop into three outcomes: refused while a transfer or import runs, refused as a
// talkgroup database, or handed to openFile, which reports on anything else. Busy is tested first,
// so a talkgroup file dropped during a run gets only the wait message.
void TChannelManagerForm::openDroppedFile(const QString& path) {
    // A talkgroup database belongs to the main window; saying so beats "Not a Channel Manager File.".
    const core::ProbeResult probe = core::probeTalkgroupFile(QDir::cleanPath(path).toStdString());
    if (busy()) {
        prompter_.message(QDir::toNativeSeparators(path) +
                              " was not opened: wait until the work under way ends.",
                          core::Prompter::Icon::Information);
        return;
    }
    if (probe.accepted) {
        prompter_.message(QDir::toNativeSeparators(path) +
                              " is a talkgroup database: close the Channel Manager and open it in the main "
                              "window.",
                          core::Prompter::Icon::Information);
        return;
    }
    openFile(path);
}

// Builds an expression from the dialog's criteria, runs it from the first record and leaves it in
// findExpression_ for FindNext1Click to continue with. A pending edit must post first, since the
// search can move the current record.
void TChannelManagerForm::Find1Click() {
    if (!file_.isOpen() || !postPending()) return;
    TMyCMFindDialogBox dialog(QStringList{"***ALL***"} + listOf(usersTable, "User"),
                              QStringList{"***ALL***"} + listOf(classesTable, "Class"), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    findExpression_ = channels::buildChannelFindExpression(dialog.channelCriteria());
    QString status;
    const auto found = core::findFirst(file_.table(), findExpression_, prompter_, status);
    setStatus(status);
    // The expression survives only a successful search. Anything else empties it, which disables
    // Find Next on the following line and also stops FindNext1Click at its own guard.
    if (found != core::FindResult::Found) findExpression_.clear();
    action("FindNext1")->setEnabled(!findExpression_.isEmpty());
    syncFromTable();
}

void TChannelManagerForm::FindNext1Click() {
    if (!file_.isOpen() || findExpression_.isEmpty() || !postPending()) return;
    QString status;
    // The result is not used: the expression stays after a search that finds nothing more, so Find
    // Next remains enabled, and the outcome reaches the user through the status text.
    core::findNext(file_.table(), findExpression_, prompter_, status);
    setStatus(status);
    syncFromTable();
}

void TChannelManagerForm::MassChange1Click() {
    if (!file_.isOpen()) {
        prompter_.message("No Table Active. Use File|New or File|Open");
        return;
    }
    // The record numbers are taken before the dialog opens, so the count it shows and the rows
    // changed later come from the same list.
    const std::vector<long> selected = selectedRecnos();
    if (selected.empty()) {
        prompter_.message("Please select 1 or more rows first.");
        return;
    }
    TCMMassChangeForm dialog(long(selected.size()), listOf(usersTable, "User"), listOf(classesTable, "Class"),
                             settings_, this);
    dialog.confirmDelete = [this] {
        return prompter_.question("Are you sure you want to delete all selected channels?",
                                  "Mass Delete Confirmation");
    };
    if (runDialog(dialog) != QDialog::Accepted) return;
    channels::channelMassChange(file_, rules_, selected, dialog.options(), prompter_);
    // The old selection is dropped so that the next mass change needs a fresh choice of rows;
    // EnableControls then re-reads the grid.
    DBGrid1->clearSelection();
    EnableControls();
}

void TChannelManagerForm::ImportTextFile1Click() {
    if (!file_.isOpen() || !postPending()) return;
    const QString path = chooseImportFile
                             ? chooseImportFile()
                             : QFileDialog::getOpenFileName(this, "Open", QDir::currentPath(),
                                                            "Text files (*.csv *.txt *.CSV *.TXT);;"
                                                            "All Files (*.*)");
    if (path.isEmpty()) return;
    QFile in(path);
    QByteArray first;
    // Only the first line goes to the dialog, without its line ending. If the file cannot be
    // opened, the dialog still appears with an empty sample.
    if (in.open(QIODevice::ReadOnly)) first = in.readLine().trimmed();
    TCHImportForm dialog(first, listOf(usersTable, "User"), listOf(classesTable, "Class"), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    PageControl1->setCurrentIndex(2);
    // The grid is locked so that rows cannot be edited through it while the import writes to the
    // same table. The import borrows the Download page's Stop button and status panels, and both
    // controls are put back once it returns.
    DBGrid1->setEnabled(false);
    StopDownloadingButton->setEnabled(true);
    auto options = dialog.options();
    core::BulkBackup backup;
    // The hook captures the backup by reference, so the backup has to outlive the importTextFile
    // call. Its return value passes on whether the copy was taken, with the reason in `why`.
    options.run.beforeChange = [&](QString* why) {
        return backup.take(QString::fromStdString(file_.table().path()), "import", why);
    };
    const auto result = channels::importTextFile(
        file_.table(), path, options, prompter_,
        [this](int panel, const QString& text) { StatusPanel[panel]->setText(text); });
    StopDownloadingButton->setEnabled(false);
    DBGrid1->setEnabled(true);
    // What was added and what was passed over is said, so nothing is dropped without a word.
    if (result.ran && !result.cancelled) {
        // A completed run with 0 rows still reports its tally but does not finish the backup; a
        // cancelled run does neither.
        if (result.rows > 0) backup.finish();
        tellImportComplete(prompter_, result.tally);
    }
    EnableControls();
}

// Needs no open bank, because the import fills a new file of its own. The source layout is checked
// before a destination is asked for, so an unsuitable file is turned away before anything is
// created.
void TChannelManagerForm::ImportBeaconlogBankFile1Click() {
    postPending();
    const QString from = chooseImportFile
                             ? chooseImportFile()
                             : QFileDialog::getOpenFileName(this, "Import From", QDir::currentPath(),
                                                            "DBF Files (*.DBF);;All Files (*.*)");
    if (from.isEmpty()) return;
    const QString problem = channels::beaconlogLayoutProblem(from);
    if (!problem.isEmpty()) {
        prompter_.message(problem, core::Prompter::Icon::Information);
        return;
    }
    int filter = 0;
    // The caption is set only around this one call and cleared straight after, even when the user
    // cancels, so a later Save As shows its own title.
    saveDialogTitle_ = "Save Import File To";
    const QString to = chooseSaveFile(channels::proposeBankFileName(QDir::currentPath()), &filter);
    saveDialogTitle_.clear();
    if (to.isEmpty()) return;
    // The grid's columns are emptied before newFile replaces the table under the model. Both ways
    // out from here go through EnableControls, which reads the grid again.
    model_->setColumns({});
    if (!file_.newFile(to)) {
        EnableControls();
        return;
    }
    // One dialog serves every question the import asks, and it is shown through runDialog, so a
    // test can answer in its place.
    TBLImportForm dialog(this);
    ProgressBar->show();
    CancelImportButton->show();
    const auto result = channels::importBeaconlog(
        from, file_, rules_, prompter_, [&](channels::BeaconlogBankQuestion& q) { dialog.ask(q, runDialog); },
        [this](int position, int count) {
            // A count of 250 gives the range 1 to 250, while a count of 0 is raised to 1 so that
            // the maximum never falls below the minimum.
            ProgressBar->setRange(1, std::max(1, count));
            ProgressBar->setValue(position);
        });
    (void)result;
    ProgressBar->hide();
    CancelImportButton->hide();
    EnableControls();
}

} // namespace qv::ui
