// The search ranges window: the scanner's ten search banks, read when it opens, one written back
// at a time.
#pragma once

#include "channels/search_ranges.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::ui {

class TSearchForm : public QDialog {
    Q_OBJECT
  public:
    TSearchForm(scanner::ScannerLink& link, core::SettingsStore& settings, core::Prompter& prompter,
                QWidget* parent = nullptr);
    ~TSearchForm() override;

    // The main window's status panel 0, while the banks load.
    std::function<void(const QString&)> onMainStatus;

    QListWidget* SearchBanksListBox;
    QLineEdit *AlphaTagEdit, *LowerLimitMaskEdit, *UpperLimitMaskEdit;
    QComboBox *StepSizeComboBox, *ModeComboBox;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    QStatusBar* StatusBar;

    void SearchBanksListBoxClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    // Tells once that the scanner went away or silent.
    void tellContact();
    bool contactTold_ = false;
    core::Prompter& prompter_;
    channels::SearchRanges ranges_;
    bool loaded_ = false;
};

} // namespace qv::ui
