// The download window: one trunked bank of the scanner back into the user's tables.
#pragma once

#include "trunked/window_options.h"
#include "ui/trunked/transfer_rows.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv::core {
class SettingsStore;
class TalkgroupRules;
} // namespace qv::core
namespace qv::engine {
class Table;
}
namespace qv::reftables {
class FrequenciesTable;
class SystemsTable;
} // namespace qv::reftables
namespace qv::trunked {
class TrunkedDownload;
}

namespace qv::ui {

class TDownloadForm : public QDialog {
    Q_OBJECT
  public:
    TDownloadForm(scanner::ScannerLink& link, core::SettingsStore& settings, engine::Table* talkgroups,
                  core::TalkgroupRules* rules, reftables::SystemsTable* systems,
                  reftables::FrequenciesTable* frequencies, QWidget* parent = nullptr);
    ~TDownloadForm() override; // geometry to "DownloadView"

    // The main window shows the system being downloaded, with Easy Add off.
    std::function<void(const QString& system)> onScanListsStart;
    // The frequencies window's system filter goes back to every system.
    std::function<void()> onFrequenciesFilterCleared;

    trunked::DownloadOptions options() const;
    trunked::Outcome lastOutcome() const { return outcome_; }

    void DownloadButtonClick();
    void StopDownloadingButtonClick();
    void SystemsComboBoxChange();
    void DownloadFromBankComboBoxChange();
    void DownloadScanListsCheckBoxClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    QCheckBox* checkBox(const char* name, const QString& text);

    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    engine::Table* talkgroups_;
    core::TalkgroupRules* rules_;
    reftables::SystemsTable* systems_;
    reftables::FrequenciesTable* frequencies_;
    trunked::TrunkedDownload* running_ = nullptr;
    trunked::Outcome outcome_ = trunked::Outcome::MissingChoice;
    bool shown_ = false;
    TransferRows rows_;

    QComboBox* DownloadFromBankComboBox;
    QComboBox* SystemsComboBox;
    QLabel* TTTypeLabel;
    QSpinBox* StartAtChannelSpinEdit;
    QSpinBox* StopAtChannelSpinEdit;
    QCheckBox* DownloadFrequenciesCheckBox;
    QCheckBox* DownloadFleetMapCheckBox;
    QCheckBox* DownloadScanListsCheckBox;
    QCheckBox* DownLoadPrioritiesCheckBox;
    QCheckBox* DownloadBeepAlertCheckBox;
    QPushButton* DownloadButton;
    QPushButton* StopDownloadingButton;
    QPushButton* HelpBtn;
    QLabel* StatusPanel;
    QLabel* RecordCountLabel;
};

} // namespace qv::ui
