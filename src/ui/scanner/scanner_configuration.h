// The scanner configuration window: which model, on which port, at what speed.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace qv::core {
class SettingsStore;
}
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

class TScannerConfiguration : public QDialog {
    Q_OBJECT
  public:
    TScannerConfiguration(scanner::ScannerLink& link, core::SettingsStore& settings,
                          QWidget* parent = nullptr);
    // Writes the window's geometry to "ScannerConfigurationView".
    ~TScannerConfiguration() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Button1Click();
    void ComPortComboBoxActivated(int index);
    void fillLists();

    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    QComboBox* scannerComboBox_;
    QComboBox* comPortComboBox_;
    QComboBox* connectionRateComboBox_;
    QCheckBox* standardTimingCheckBox_;
    QPushButton* button1_;
    QPushButton* button2_;
    bool placed_ = false;
};

} // namespace qv::ui
