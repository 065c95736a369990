// Options: default grid columns, the *GRP.TXT export sources, and hints.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

class TOptionsDialogBox : public QDialog {
    Q_OBJECT
  public:
    explicit TOptionsDialogBox(core::SettingsStore& settings, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QPushButton* ResetColumnsButton;
    QComboBox* ColorSourceComboBox;
    QComboBox* PrioritySourceComboBox;
    QCheckBox* ExportIDAsDecimalCheckBox;
    QCheckBox* DisplayHintsCheckBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

  signals:
    void resetColumnsRequested();

  private:
    void OKButtonClick();
    core::SettingsStore& settings_;
};

} // namespace qv::ui
