// The upload window: one trunked system of the user's tables into one bank of the scanner.
#pragma once

#include "trunked/left_out.h"
#include "trunked/window_options.h"
#include "ui/snapshots/snapshot_options.h"
#include "ui/trunked/transfer_rows.h"

#include <functional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv::core {
class SettingsStore;
}
namespace qv::engine {
class Table;
}
namespace qv::reftables {
class SystemsTable;
}

namespace qv::trunked {
class TrunkedUpload;
}

namespace qv::ui {

class TUploadForm : public QDialog {
    Q_OBJECT
  public:
    // The tables may be closed or absent; the window says so where it matters.
    TUploadForm(scanner::ScannerLink& link, core::SettingsStore& settings, engine::Table* talkgroups,
                reftables::SystemsTable* systems, engine::Table* frequencies, QWidget* parent = nullptr);
    ~TUploadForm() override; // geometry to "UploadView"

    // The check boxes and lists as the options of one run.
    trunked::UploadOptions options() const;
    trunked::Outcome lastOutcome() const { return outcome_; }
    std::function<int(QDialog&)> runDialog; // the differences window; tests answer it

    void UploadButtonClick();
    void StopUploadingButtonClick();
    void SystemsComboBoxChange();
    void UploadToBankComboBoxChange();

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    QCheckBox* checkBox(const char* name, const QString& text);
    void applyModel();
    void showLeftOut(const trunked::LeftOut& leftOut);

    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    engine::Table* talkgroups_;
    reftables::SystemsTable* systems_;
    engine::Table* frequencies_;
    trunked::SystemValues system_;
    trunked::TrunkedUpload* running_ = nullptr;
    trunked::Outcome outcome_ = trunked::Outcome::MissingChoice;
    bool shown_ = false;
    TransferRows rows_;

    QComboBox* SystemsComboBox;
    QLabel* TTTypeLabel;
    QComboBox* UploadToBankComboBox;
    QSpinBox* StartAtChannelSpinEdit;
    QCheckBox* UploadFrequenciesCheckBox;
    QCheckBox* UseFMModeCheckBox;
    QCheckBox* UploadFleetMapCheckBox;
    QCheckBox* UploadScanListsCheckBox;
    QCheckBox* ClearScanListsFirstCheckBox;
    QLabel* alignmentLabel_;
    QComboBox* AlphaTagAlignmentComboBox;
    QCheckBox* UploadEnabledScanListsCheckBox;
    QCheckBox* UploadLockOutsCheckBox;
    QCheckBox* ClearLockOutsCheckBox;
    QCheckBox* UpLoadPrioritiesCheckBox;
    QCheckBox* UploadBeepAlertCheckBox;
    QCheckBox* WaitForTrunkModeCheckBox;
    SnapshotOptionBoxes snapshotOptions; // remembered in the settings' "Snapshots" section
    QLabel* LeftOutLabel;                // the records no scan list will get, with why
    QLabel* SnapshotStatusLabel;         // the snapshot's and the read-back's outcome
    QPushButton* UploadButton;
    QPushButton* StopUploadingButton;
    QPushButton* HelpBtn;
    QLabel* StatusPanel;
    QLabel* RecordCountLabel;
};

} // namespace qv::ui
