/*
 * Asks, for one bank of an import, where its channels should be numbered from, and hands the
 * answer back in the struct that carried the question. The constructor only builds and wires the
 * widgets. ask() then loads them from the question, lets the caller's run function show the
 * dialog, and reads the widgets back once it returns.
 */
#include "ui/channels/bl_import_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

TBLImportForm::TBLImportForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TBLImportForm");
    setWindowTitle("Import Beaconlog Bank File");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    BankLabel = new QLabel(this);
    BankLabel->setObjectName("BankLabel");
    LastChannelLabel = new QLabel(this);
    LastChannelLabel->setObjectName("LastChannelLabel");
    NextChannelSpinEdit = new QSpinBox(this);
    NextChannelSpinEdit->setObjectName("NextChannelSpinEdit");
    // The range also bounds what ask() puts in: setValue clamps, so a proposed 0 shows and returns
    // as 1, and 10000 as 9999.
    NextChannelSpinEdit->setRange(1, 9999);
    form->addRow("Working on Bank:", BankLabel);
    form->addRow("Last Channel  added as Channel Number:", LastChannelLabel);
    form->addRow("Add Next Channel as Channel Number:", NextChannelSpinEdit);
    layout->addLayout(form);
    SkipThisBankCheckBox = new QCheckBox("Skip this Bank", this);
    SkipThisBankCheckBox->setObjectName("SkipThisBankCheckBox");
    DontBotherCheckBox =
        new QCheckBox("Do not show this dialog anymore. Use Channel Numbers from BL Bank file.", this);
    DontBotherCheckBox->setObjectName("DontBotherCheckBox");
    layout->addWidget(SkipThisBankCheckBox);
    layout->addWidget(DontBotherCheckBox);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton("&Continue Importing", this);
    Button1->setObjectName("Button1");
    // Escape cancels; Alt+C continues.
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TBLImportForm::ask(channels::BeaconlogBankQuestion& q, const std::function<int(QDialog&)>& run) {
    BankLabel->setText(q.bankLabel);
    LastChannelLabel->setText(QString::number(q.lastChannel));
    NextChannelSpinEdit->setValue(q.nextChannel);
    // Cleared for each question because skipping applies to one bank. DontBotherCheckBox is not
    // reset, so its tick carries over when the same form asks again.
    SkipThisBankCheckBox->setChecked(false);
    const bool cont = run(*this) == QDialog::Accepted;
    // The other answers are copied even after a cancel, so a caller has to look at cancel before
    // using them.
    q.cancel = !cont;
    q.nextChannel = NextChannelSpinEdit->value();
    q.skipBank = SkipThisBankCheckBox->isChecked();
    q.keepBeaconlogNumbers = DontBotherCheckBox->isChecked();
}

} // namespace qv::ui
