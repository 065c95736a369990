#include "ui/snapshots/restore_snapshot_form.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "snapshots/channel_snapshot.h"
#include "snapshots/snapshot_files.h"
#include "snapshots/trunked_snapshot.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui {

TRestoreSnapshotForm::TRestoreSnapshotForm(scanner::ScannerLink& link, core::SettingsStore& settings,
                                           const QString& dataFolder, QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings), dataFolder_(dataFolder) {
    setObjectName("TRestoreSnapshotForm");
    setWindowTitle(tr("Restore Snapshot"));
    FolderLabel = new QLabel(this);
    FolderLabel->setObjectName("FolderLabel");
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SnapshotsGrid = new QTableWidget(0, 3, this);
    SnapshotsGrid->setObjectName("SnapshotsGrid");
    SnapshotsGrid->setHorizontalHeaderLabels({tr("Date"), tr("Model"), tr("Range")});
    SnapshotsGrid->verticalHeader()->hide();
    SnapshotsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SnapshotsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SnapshotsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SnapshotsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    SnapshotsGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    SnapshotsGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    options = makeSnapshotOptionBoxes(this, settings, link);
    options.snapshot->setText(tr("Take a snapshot before restoring"));
    options.verify->setText(tr("Verify after restoring"));
    RestoreButton = new QPushButton(tr("&Restore"), this);
    RestoreButton->setObjectName("RestoreButton");
    RestoreButton->setDefault(true);
    StopButton = new QPushButton(tr("&Cancel"), this);
    StopButton->setObjectName("StopButton");
    StopButton->setEnabled(false);
    CloseButton = new QPushButton(tr("C&lose"), this);
    CloseButton->setObjectName("CloseButton");
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RestoreButton);
    buttons->addWidget(StopButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Snapshots in:"), this));
    layout->addWidget(FolderLabel);
    layout->addWidget(SnapshotsGrid, 1);
    layout->addWidget(options.snapshot);
    layout->addWidget(options.verify);
    layout->addLayout(buttons);
    layout->addWidget(StatusLabel);
    resize(520, 360);

    connect(RestoreButton, &QPushButton::clicked, this, &TRestoreSnapshotForm::RestoreButtonClick);
    connect(StopButton, &QPushButton::clicked, this, [this] { link_.prompter().setCancelRequested(true); });
    connect(CloseButton, &QPushButton::clicked, this, &TRestoreSnapshotForm::reject);
    connect(SnapshotsGrid, &QTableWidget::cellDoubleClicked, this, [this] { RestoreButtonClick(); });
    fillList();
}

void TRestoreSnapshotForm::fillList() {
    const QString folder = snapshots::snapshotFolder(dataFolder_);
    FolderLabel->setText(QDir::toNativeSeparators(folder));
    snapshots_ = snapshots::listSnapshots(folder);
    SnapshotsGrid->setRowCount(int(snapshots_.size()));
    for (int r = 0; r < int(snapshots_.size()); ++r) {
        const auto& s = snapshots_[size_t(r)];
        SnapshotsGrid->setItem(r, 0, new QTableWidgetItem(s.taken.toString("MM/dd/yyyy hh:mm:ss")));
        SnapshotsGrid->setItem(r, 1, new QTableWidgetItem(s.model));
        SnapshotsGrid->setItem(
            r, 2,
            new QTableWidgetItem(s.unread.isEmpty()
                                     ? s.rangeText()
                                     : tr("%1 (incomplete: %2 not read)")
                                           .arg(s.rangeText(), snapshots::itemCount(s.unread.size()))));
    }
    if (!snapshots_.empty()) SnapshotsGrid->selectRow(0);
    RestoreButton->setEnabled(!snapshots_.empty());
    StatusLabel->setText(snapshots_.empty() ? tr("No snapshots yet: every upload takes one.") : QString());
}

void TRestoreSnapshotForm::RestoreButtonClick() {
    core::Prompter& prompter = link_.prompter();
    const int row = SnapshotsGrid->currentRow();
    if (running_ || row < 0 || row >= int(snapshots_.size())) {
        if (!running_)
            prompter.message(tr("First, choose a snapshot to restore."), core::Prompter::Icon::Information);
        return;
    }
    const snapshots::SnapshotInfo info = snapshots_[size_t(row)];
    if (info.modelIndex != link_.model()) {
        prompter.message(tr("This snapshot was taken from a %1, but the scanner is configured as a %2.")
                             .arg(info.model, scanner::configurationName(link_.model())),
                         core::Prompter::Icon::Error);
        return;
    }
    if (!prompter.question(tr("Write %1 back into the scanner as the snapshot of %2 holds it?")
                               .arg(info.rangeText().toLower(), info.taken.toString("MM/dd/yyyy hh:mm:ss"))))
        return;
    const snapshots::GuardOptions guard{options.snapshot->isChecked(), options.verify->isChecked(),
                                        dataFolder_, snapshots::IncompleteSnapshot::Ask};
    auto step = [this](const QString& text) { StatusLabel->setText(text); };
    running_ = true;
    RestoreButton->setEnabled(false);
    CloseButton->setEnabled(false);
    StopButton->setEnabled(true);
    prompter.setBusy(true);
    GuardReport report;
    snapshots::Differences differences;
    bool done = false;
    const bool wasOpen = link_.isOpen();
    if (info.kind == snapshots::SnapshotKind::Channels) {
        if (!wasOpen) link_.OpenScannerPort();
        if (link_.isOpen()) {
            const auto g = snapshots::restoreChannelSnapshot(
                link_, prompter, settings_, info.path, guard, [step](int, const QString& t) { step(t); },
                step);
            report = {g.stoppedBeforeUpload, g.error,      g.verifyError, nullptr,
                      g.snapshotIncomplete,  g.unreadable, g.notRestored};
            differences = g.differences;
            done = g.upload.ran && !g.upload.cancelled && g.upload.answered;
            if (g.stoppedBeforeUpload && g.scannerSilent) report.error = tr("The scanner did not answer.");
        }
        if (!wasOpen) link_.CloseScannerPort();
    } else {
        // The trunked flows open and close the port themselves.
        if (wasOpen) link_.CloseScannerPort();
        const auto g =
            snapshots::restoreTrunkedSnapshot(link_, prompter, settings_, info.path, guard, step, step);
        report = {g.stoppedBeforeUpload, g.error,      g.verifyError, nullptr,
                  g.snapshotIncomplete,  g.unreadable, g.notRestored};
        differences = g.differences;
        done = g.completed;
        if (wasOpen) link_.OpenScannerPort();
    }
    report.differences = &differences;
    prompter.setBusy(false);
    running_ = false;
    StopButton->setEnabled(false);
    CloseButton->setEnabled(true);
    fillList();
    StatusLabel->setText(report.stoppedBeforeUpload ? tr("Nothing was restored.")
                         : !done                    ? tr("The restore did not finish.")
                         : !report.notRestored.isEmpty()
                             ? tr("Restored, except %1 the snapshot could not read.")
                                   .arg(snapshots::itemCount(report.notRestored.size()))
                         : !report.unreadable.isEmpty() ? tr("Restored; some items could not be read back.")
                         : differences.empty() && report.verifyError.isEmpty()
                             ? (guard.verify ? tr("Restored and verified.") : tr("Restored."))
                             : tr("Restored, with differences."));
    reportGuard(report, prompter, this, runDialog);
}

void TRestoreSnapshotForm::reject() {
    if (running_) {
        link_.prompter().setCancelRequested(true);
        return;
    }
    QDialog::reject();
}

} // namespace qv::ui
