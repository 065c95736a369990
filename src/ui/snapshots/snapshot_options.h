// What the upload windows and the restore window share: the two remembered options, and telling
// the user what the snapshot and the read-back found.
#pragma once

#include "snapshots/differences.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QDialog;
class QWidget;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

// "Take a snapshot before uploading" and "Verify after uploading", stored as soon as they change.
struct SnapshotOptionBoxes {
    QCheckBox* snapshot = nullptr; // objectName SnapshotBeforeUploadCheckBox
    QCheckBox* verify = nullptr;   // objectName VerifyAfterUploadCheckBox
    // Reads both from the settings again (the link's timing decides the read-back's default).
    void load(const core::SettingsStore& settings, const scanner::ScannerLink& link);
};
SnapshotOptionBoxes makeSnapshotOptionBoxes(QWidget* parent, core::SettingsStore& settings,
                                            const scanner::ScannerLink& link);

struct GuardReport {
    bool stoppedBeforeUpload = false;
    QString error;
    QString verifyError;
    const snapshots::Differences* differences = nullptr;
    bool snapshotIncomplete = false; // the user chose not to go on with an incomplete snapshot
    QStringList unreadable;          // items the read-back could not read
    QStringList notRestored;         // a restore: items its snapshot lacks
};
// The snapshot that stopped the upload, a read-back that failed, or the differences window.
// `runDialog` shows a window modally (tests answer it); unset, the window's own exec() runs.
void reportGuard(const GuardReport& report, core::Prompter& prompter, QWidget* parent,
                 const std::function<int(QDialog&)>& runDialog);

} // namespace qv::ui
