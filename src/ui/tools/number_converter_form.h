// The "Number Converter" window: a talkgroup ID between its decimal, hexadecimal and AFS forms.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::ui {

class TNumberConverterForm : public QDialog {
    Q_OBJECT
  public:
    TNumberConverterForm(core::SettingsStore& settings, core::Prompter& prompter, QWidget* parent = nullptr);
    ~TNumberConverterForm() override;

    QLineEdit* DecimalEdit;
    QLineEdit* HexEdit;
    QLineEdit* AFSEdit;
    QPushButton* BitBtn4; // "to Hex./AFS"
    QPushButton* BitBtn5; // "to Dec./AFS"
    QPushButton* BitBtn2; // "to Dec./Hex"
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn3; // Help

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class From { Decimal, Hex, Afs };
    void convert(From from);

    core::SettingsStore& settings_;
    core::Prompter& prompter_;
};

} // namespace qv::ui
