// "Restore Snapshot...": the snapshots in the data folder with their date, model and range; the
// chosen one is written back into the scanner, after a snapshot of what that overwrites.
#pragma once

#include "ui/snapshots/snapshot_options.h"

#include "snapshots/snapshot_folder.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qv::core {
class SettingsStore;
}
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

class TRestoreSnapshotForm : public QDialog {
    Q_OBJECT
  public:
    // `dataFolder` holds the "Snapshots" folder.
    TRestoreSnapshotForm(scanner::ScannerLink& link, core::SettingsStore& settings, const QString& dataFolder,
                         QWidget* parent = nullptr);

    std::function<int(QDialog&)> runDialog; // the differences window; tests answer it

    void RestoreButtonClick();
    void fillList();

    QLabel* FolderLabel;
    QTableWidget* SnapshotsGrid;
    SnapshotOptionBoxes options;
    QPushButton* RestoreButton;
    QPushButton* StopButton;
    QPushButton* CloseButton;
    QLabel* StatusLabel;

  protected:
    void reject() override;

  private:
    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    QString dataFolder_;
    std::vector<snapshots::SnapshotInfo> snapshots_;
    bool running_ = false;
};

} // namespace qv::ui
