#include "ui/trunked/alpha_tag_form.h"

#include "core/prompter.h"

#include "ui/widgets/window_placement.h"

#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "trunked/trunk_bank.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
const QString kView = QStringLiteral("AlphaTagView");
// Its size until the user gives it another; it opens centred over the window that opened it.
const QSize kDesignedSize(330, 260);
} // namespace

TAlphaTagForm::TAlphaTagForm(scanner::ScannerLink& link, core::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings) {
    setObjectName("TAlphaTagForm");
    setWindowTitle(tr("Upload AlphaTags to Scanner"));

    WhatToUploadComboBox = new QComboBox(this);
    WhatToUploadComboBox->setObjectName("WhatToUploadComboBox");
    for (const char* name : trunked::kTagTargetNames)
        WhatToUploadComboBox->addItem(tr(name));
    BankComboBox = new QComboBox(this);
    BankComboBox->setObjectName("BankComboBox");
    ScanListComboBox = new QComboBox(this);
    ScanListComboBox->setObjectName("ScanListComboBox");
    for (char l = 'A'; l <= 'J'; ++l)
        ScanListComboBox->addItem(QString(QLatin1Char(l)));
    ChannelNumberSpinEdit = new QSpinBox(this);
    ChannelNumberSpinEdit->setObjectName("ChannelNumberSpinEdit");
    AlphaTagEdit = new QLineEdit(this);
    AlphaTagEdit->setObjectName("AlphaTagEdit");
    AlphaTagEdit->setMaxLength(trunked::kTagLength);
    AlphaTagEdit->setMinimumWidth(
        AlphaTagEdit->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('W'))));
    AlphaTagAlignmentComboBox = new QComboBox(this);
    AlphaTagAlignmentComboBox->setObjectName("AlphaTagAlignmentComboBox");
    for (const char* name : trunked::kAlignmentNames)
        AlphaTagAlignmentComboBox->addItem(tr(name));
    AutoCheckBox = new QCheckBox(tr("Automatically Download Existing Tag"), this);
    AutoCheckBox->setObjectName("AutoCheckBox");
    UploadButton = new QPushButton(tr("&Upload"), this);
    UploadButton->setObjectName("UploadButton");
    UploadButton->setDefault(true);
    DownloadButton = new QPushButton(tr("&Download"), this);
    DownloadButton->setObjectName("DownloadButton");
    Button1 = new QPushButton(tr("Close"), this);
    Button1->setObjectName("Button1");

    bankLabel_ = new QLabel(tr("Bank:"), this);
    scanListLabel_ = new QLabel(tr("ScanList:"), this);
    channelLabel_ = new QLabel(tr("Channel Number:"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("Upload:"), WhatToUploadComboBox);
    form->addRow(bankLabel_, BankComboBox);
    form->addRow(scanListLabel_, ScanListComboBox);
    form->addRow(channelLabel_, ChannelNumberSpinEdit);
    form->addRow(tr("Alpha Tag:"), AlphaTagEdit);
    form->addRow(tr("Alpha Tags"), AlphaTagAlignmentComboBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(UploadButton);
    buttons->addWidget(DownloadButton);
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(AutoCheckBox);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(UploadButton, &QPushButton::clicked, this, &TAlphaTagForm::UploadButtonClick);
    connect(DownloadButton, &QPushButton::clicked, this, &TAlphaTagForm::DownloadButtonClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(WhatToUploadComboBox, &QComboBox::currentIndexChanged, this,
            &TAlphaTagForm::WhatToUploadComboBoxChange);
    connect(BankComboBox, &QComboBox::currentIndexChanged, this, &TAlphaTagForm::addressChange);
    connect(ScanListComboBox, &QComboBox::currentIndexChanged, this, &TAlphaTagForm::addressChange);
    connect(ChannelNumberSpinEdit, &QSpinBox::valueChanged, this, &TAlphaTagForm::addressChange);
}

TAlphaTagForm::~TAlphaTagForm() {
    if (shown_) savePlacement(this, settings_, kView);
}

void TAlphaTagForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        filling_ = true;
        link_.OpenScannerPort();
        BankComboBox->clear();
        BankComboBox->addItems(trunked::bankEntries(link_.traits()));
        BankComboBox->setCurrentIndex(0);
        ScanListComboBox->setCurrentIndex(0);
        ChannelNumberSpinEdit->setRange(1, trunked::tagChannelLimit(link_.traits()));
        AlphaTagAlignmentComboBox->setCurrentIndex(qBound(0, link_.alignment(), 2));
        filling_ = false;
        WhatToUploadComboBox->setCurrentIndex(0);
        WhatToUploadComboBoxChange();
        restorePlacement(this, settings_, kView, kDesignedSize);
    }
    QDialog::showEvent(event);
}

void TAlphaTagForm::done(int result) {
    link_.CloseScannerPort();
    QDialog::done(result);
}

trunked::TagAddress TAlphaTagForm::address() const {
    trunked::TagAddress a;
    a.target = trunked::TagTarget(qMax(0, WhatToUploadComboBox->currentIndex()));
    const QString bank = BankComboBox->currentText();
    a.bank = bank.isEmpty() ? QLatin1Char('A') : bank.at(0);
    const QString list = ScanListComboBox->currentText();
    a.scanList = list.isEmpty() ? QLatin1Char('A') : list.at(0);
    a.number = ChannelNumberSpinEdit->value();
    return a;
}

void TAlphaTagForm::WhatToUploadComboBoxChange() {
    if (filling_) return;
    const auto v = trunked::tagAddressVisibility(address().target);
    bankLabel_->setVisible(v.bank);
    BankComboBox->setVisible(v.bank);
    scanListLabel_->setVisible(v.scanList);
    ScanListComboBox->setVisible(v.scanList);
    channelLabel_->setVisible(v.channelNumber);
    ChannelNumberSpinEdit->setVisible(v.channelNumber);
    if (AutoCheckBox->isChecked()) DownloadButtonClick();
}

void TAlphaTagForm::addressChange() {
    if (!filling_ && AutoCheckBox->isChecked()) DownloadButtonClick();
}

void TAlphaTagForm::UploadButtonClick() {
    tellContact(trunked::uploadAlphaTag(link_, address(), AlphaTagEdit->text(),
                                        AlphaTagAlignmentComboBox->currentIndex()));
}

void TAlphaTagForm::DownloadButtonClick() {
    scanner::Contact contact = scanner::Contact::Ok;
    const QString tag = trunked::downloadAlphaTag(
        link_, address(), qMax(0, AlphaTagAlignmentComboBox->currentIndex()), &contact);
    // A tag that could not be read leaves the edit as it was rather than showing it empty.
    if (contact == scanner::Contact::Ok) AlphaTagEdit->setText(tag);
    tellContact(contact);
}

void TAlphaTagForm::tellContact(scanner::Contact contact) {
    if (contact != scanner::Contact::Ok)
        link_.prompter().message(scanner::contactText(contact), core::Prompter::Icon::Error);
}

} // namespace qv::ui
