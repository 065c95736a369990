// The "Size Code Helper": one Type II ID read under each Type I size code at once.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

class TSizeCoderForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSizeCoderForm(core::SettingsStore& settings, QWidget* parent = nullptr);
    ~TSizeCoderForm() override;

    QLabel* Label[12]; // the readings under size codes 1 to 12
    QLineEdit* Type2IDEdit;
    QPushButton* Button1; // "&Calculate"

    void ShowType1IDs();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    core::SettingsStore& settings_;
};

} // namespace qv::ui
