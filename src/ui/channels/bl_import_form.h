// The Beaconlog import's question at each bank row: where the bank's channels continue.
#pragma once

#include "channels/beaconlog_import.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv::ui {

class TBLImportForm : public QDialog {
    Q_OBJECT
  public:
    explicit TBLImportForm(QWidget* parent = nullptr);

    QLabel *BankLabel, *LastChannelLabel;
    QSpinBox* NextChannelSpinEdit;
    QCheckBox *SkipThisBankCheckBox, *DontBotherCheckBox;
    QPushButton *Button1, *Button2;

    // Shows the question modally (through `run`) and writes the answers back.
    void ask(channels::BeaconlogBankQuestion& question, const std::function<int(QDialog&)>& run);
};

} // namespace qv::ui
