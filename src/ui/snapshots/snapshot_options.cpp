#include "ui/snapshots/snapshot_options.h"

#include "ui/snapshots/differences_form.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "snapshots/snapshot_files.h"
#include "snapshots/snapshot_settings.h"

#include <QCheckBox>
#include <QObject>

namespace qv::ui {

void SnapshotOptionBoxes::load(const core::SettingsStore& settings, const scanner::ScannerLink& link) {
    const QSignalBlocker a(snapshot), b(verify);
    snapshot->setChecked(snapshots::snapshotBeforeUpload(settings));
    verify->setChecked(snapshots::verifyAfterUpload(settings, link.timing()));
}

SnapshotOptionBoxes makeSnapshotOptionBoxes(QWidget* parent, core::SettingsStore& settings,
                                            const scanner::ScannerLink& link) {
    SnapshotOptionBoxes boxes;
    boxes.snapshot = new QCheckBox(QObject::tr("Take a snapshot before uploading"), parent);
    boxes.snapshot->setObjectName("SnapshotBeforeUploadCheckBox");
    boxes.snapshot->setToolTip(
        QObject::tr("Reads what the upload will overwrite and keeps it in the Snapshots folder, "
                    "so Restore Snapshot can put it back"));
    boxes.verify = new QCheckBox(QObject::tr("Verify after uploading"), parent);
    boxes.verify->setObjectName("VerifyAfterUploadCheckBox");
    boxes.verify->setToolTip(QObject::tr("Reads back what was written and lists every difference"));
    boxes.load(settings, link);
    QObject::connect(boxes.snapshot, &QCheckBox::toggled, parent,
                     [&settings](bool on) { snapshots::setSnapshotBeforeUpload(settings, on); });
    QObject::connect(boxes.verify, &QCheckBox::toggled, parent, [&settings, &link](bool on) {
        snapshots::setVerifyAfterUpload(settings, link.timing(), on);
    });
    return boxes;
}

void reportGuard(const GuardReport& report, core::Prompter& prompter, QWidget* parent,
                 const std::function<int(QDialog&)>& runDialog) {
    // The user was asked about the incomplete snapshot and said No: nothing more to tell.
    if (report.stoppedBeforeUpload && report.snapshotIncomplete) return;
    if (report.stoppedBeforeUpload) {
        prompter.message(report.error, core::Prompter::Icon::Error, {},
                         QObject::tr("To upload without a snapshot, turn off \"Take a snapshot before "
                                     "uploading\"."));
        return;
    }
    if (!report.verifyError.isEmpty()) {
        prompter.message(report.verifyError, core::Prompter::Icon::Warning);
        return;
    }
    if (!report.notRestored.isEmpty())
        prompter.message(QObject::tr("The snapshot could not read %1 when it was taken; the scanner keeps "
                                     "what it has there.")
                             .arg(snapshots::itemCount(report.notRestored.size())),
                         core::Prompter::Icon::Warning, {}, report.notRestored.join("\n"));
    if (!report.unreadable.isEmpty())
        prompter.message(QObject::tr("The read-back could not read %1, so they are not verified.")
                             .arg(snapshots::itemCount(report.unreadable.size())),
                         core::Prompter::Icon::Warning, {}, report.unreadable.join("\n"));
    if (!report.differences || report.differences->empty()) return;
    TDifferencesForm window(*report.differences, prompter, parent);
    if (runDialog)
        runDialog(window);
    else
        window.exec();
}

} // namespace qv::ui
