#include "ui/trunked/download_form.h"

#include "ui/trunked/check_box_state.h"
#include "ui/trunked/transfer_rows.h"
#include "ui/widgets/window_placement.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"
#include "scanner/scanner_link.h"
#include "trunked/trunk_bank.h"
#include "trunked/trunked_download.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
const QString kView = QStringLiteral("DownloadView");
// Its size until the user gives it another; it opens centred over the window that opened it.
const QSize kDesignedSize(430, 300);
constexpr int kHelpTopic = 1013;
} // namespace

QCheckBox* TDownloadForm::checkBox(const char* name, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setChecked(true);
    return box;
}

TDownloadForm::TDownloadForm(scanner::ScannerLink& link, core::SettingsStore& settings,
                             engine::Table* talkgroups, core::TalkgroupRules* rules,
                             reftables::SystemsTable* systems, reftables::FrequenciesTable* frequencies,
                             QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings), talkgroups_(talkgroups), rules_(rules),
      systems_(systems), frequencies_(frequencies) {
    setObjectName("TDownloadForm");
    setWindowTitle(tr("Download Trunked Data from Scanner"));

    DownloadFromBankComboBox = new QComboBox(this);
    DownloadFromBankComboBox->setObjectName("DownloadFromBankComboBox");
    SystemsComboBox = new QComboBox(this);
    SystemsComboBox->setObjectName("SystemsComboBox");
    // A name that is not in the list may be typed: the download then adds the system.
    SystemsComboBox->setEditable(true);
    SystemsComboBox->setInsertPolicy(QComboBox::NoInsert);
    SystemsComboBox->setMinimumContentsLength(20);
    SystemsComboBox->lineEdit()->setMaxLength(20);
    TTTypeLabel = new QLabel(this);
    TTTypeLabel->setObjectName("TTTypeLabel");
    StartAtChannelSpinEdit = new QSpinBox(this);
    StartAtChannelSpinEdit->setObjectName("StartAtChannelSpinEdit");
    StartAtChannelSpinEdit->setRange(1, 1000);
    StopAtChannelSpinEdit = new QSpinBox(this);
    StopAtChannelSpinEdit->setObjectName("StopAtChannelSpinEdit");
    StopAtChannelSpinEdit->setRange(1, 1000);

    DownloadFrequenciesCheckBox = checkBox("DownloadFrequenciesCheckBox", tr("Download Frequencies"));
    DownloadFleetMapCheckBox =
        checkBox("DownloadFleetMapCheckBox", tr("Download Trunked System Type and Fleetmap"));
    DownloadScanListsCheckBox = checkBox("DownloadScanListsCheckBox", tr("Download Scan Lists"));
    DownLoadPrioritiesCheckBox =
        checkBox("DownLoadPrioritiesCheckBox", tr("Download Priorities to Quorvane Custom Check Field"));
    DownloadBeepAlertCheckBox = checkBox("DownloadBeepAlertCheckBox", tr("Download Beep Alert"));

    rows_ = makeTransferRows(this, {"DownloadButton", tr("&Download"), "StopDownloadingButton",
                                    tr("&Stop Downloading"), kHelpTopic});
    DownloadButton = rows_.run;
    StopDownloadingButton = rows_.stop;
    HelpBtn = rows_.help;
    StatusPanel = rows_.status;
    RecordCountLabel = rows_.recordCount;

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(tr("From Bank:"), this), 0, 0);
    top->addWidget(DownloadFromBankComboBox, 0, 1);
    top->addWidget(new QLabel(tr("To System:"), this), 1, 0);
    top->addWidget(SystemsComboBox, 1, 1);
    top->addWidget(TTTypeLabel, 1, 2);
    top->addWidget(new QLabel(tr("Start At Channel:"), this), 2, 0);
    top->addWidget(StartAtChannelSpinEdit, 2, 1);
    top->addWidget(new QLabel(tr("Stop At Channel:"), this), 3, 0);
    top->addWidget(StopAtChannelSpinEdit, 3, 1);
    top->setColumnStretch(1, 1);

    auto* boxes = new QVBoxLayout;
    for (QCheckBox* b : {DownloadFrequenciesCheckBox, DownloadFleetMapCheckBox, DownloadScanListsCheckBox,
                         DownLoadPrioritiesCheckBox, DownloadBeepAlertCheckBox})
        boxes->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->addStretch();
    layout->addLayout(rows_.buttons);
    layout->addLayout(rows_.statusRow);

    connect(DownloadButton, &QPushButton::clicked, this, &TDownloadForm::DownloadButtonClick);
    connect(StopDownloadingButton, &QPushButton::clicked, this, &TDownloadForm::StopDownloadingButtonClick);
    connect(SystemsComboBox, &QComboBox::currentTextChanged, this, &TDownloadForm::SystemsComboBoxChange);
    connect(DownloadFromBankComboBox, &QComboBox::currentIndexChanged, this,
            &TDownloadForm::DownloadFromBankComboBoxChange);
    connect(DownloadScanListsCheckBox, &QCheckBox::clicked, this,
            &TDownloadForm::DownloadScanListsCheckBoxClick);
}

TDownloadForm::~TDownloadForm() {
    if (shown_) savePlacement(this, settings_, kView);
}

void TDownloadForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        link_.LoadScannerSettings();
        DownloadFromBankComboBox->clear();
        DownloadFromBankComboBox->addItems(trunked::bankEntries(link_.traits()));
        SystemsComboBox->clear();
        if (!systems_ || !systems_->isOpen()) {
            link_.prompter().message(tr("Systems Table Not Open."), core::Prompter::Icon::Error);
        } else {
            for (const std::string& name : systems_->values("System"))
                SystemsComboBox->addItem(core::fromTable(name));
        }
        SystemsComboBox->setCurrentIndex(-1);
        SystemsComboBox->setEditText({});
        const trunked::DownloadCheckBoxes b = trunked::downloadCheckBoxes(link_.model());
        applyCheckBoxState(DownloadFleetMapCheckBox, b.fleetMap);
        applyCheckBoxState(DownLoadPrioritiesCheckBox, b.priorities);
        applyCheckBoxState(DownloadBeepAlertCheckBox, b.beepAlert);
        DownloadFromBankComboBox->setCurrentIndex(0);
        DownloadFromBankComboBoxChange();
        restorePlacement(this, settings_, kView, kDesignedSize);
    }
    QDialog::showEvent(event);
}

void TDownloadForm::DownloadFromBankComboBoxChange() {
    const auto& traits = link_.traits();
    const auto bank = trunked::bankAt(DownloadFromBankComboBox->currentIndex(), traits);
    if (!bank) return;
    StartAtChannelSpinEdit->setRange(bank->firstChannel(traits), bank->lastChannel(traits));
    StartAtChannelSpinEdit->setValue(bank->firstChannel(traits));
    StopAtChannelSpinEdit->setValue(StartAtChannelSpinEdit->value() + traits.bankSize - 1);
}

void TDownloadForm::SystemsComboBoxChange() {
    const QString name = SystemsComboBox->currentText().trimmed();
    if (!systems_ || name.isEmpty() || !systems_->findSystem(core::toTable(name))) {
        TTTypeLabel->setText(name.isEmpty() ? QString() : tr("Type Not Found..."));
        return;
    }
    TTTypeLabel->setText(trunked::downloadTypeLabel(int(systems_->table().getInteger("TTType"))));
}

void TDownloadForm::DownloadScanListsCheckBoxClick() {
    const bool on = DownloadScanListsCheckBox->isChecked();
    DownLoadPrioritiesCheckBox->setChecked(on);
    DownLoadPrioritiesCheckBox->setEnabled(on);
}

trunked::DownloadOptions TDownloadForm::options() const {
    trunked::DownloadOptions o;
    o.system = SystemsComboBox->currentText().trimmed();
    o.bankPosition = DownloadFromBankComboBox->currentIndex();
    o.startChannel = StartAtChannelSpinEdit->value();
    o.stopChannel = StopAtChannelSpinEdit->value();
    o.downloadFrequencies = DownloadFrequenciesCheckBox->isChecked();
    o.downloadFleetMap = DownloadFleetMapCheckBox->isChecked();
    o.downloadScanLists = DownloadScanListsCheckBox->isChecked();
    o.downloadPriorities = DownLoadPrioritiesCheckBox->isChecked();
    o.downloadBeepAlert = DownloadBeepAlertCheckBox->isChecked();
    return o;
}

void TDownloadForm::DownloadButtonClick() {
    if (running_) return;
    const trunked::DownloadOptions o = options();
    trunked::TrunkedDownload download(link_, talkgroups_, systems_, frequencies_, rules_);
    QString lastStatus;
    download.onStatus = [this, &lastStatus](const QString& text) {
        StatusPanel->setText(text);
        lastStatus = text;
    };
    download.onRecordCount = [this](const QString& text) { RecordCountLabel->setText(text); };
    download.onScanListsStart = onScanListsStart;
    download.onFrequenciesFilterCleared = onFrequenciesFilterCleared;
    running_ = &download;
    rows_.setRunning(true);
    outcome_ = download.run(o);
    running_ = nullptr;
    rows_.setRunning(false);
    if (outcome_ == trunked::Outcome::MissingChoice)
        (o.bankPosition < 0 ? static_cast<QWidget*>(DownloadFromBankComboBox) : SystemsComboBox)->setFocus();
    // The status line is cut at the window's edge: a scanner gone away or silent, with the last
    // item read, is told in full.
    if (outcome_ == trunked::Outcome::PortLost || outcome_ == trunked::Outcome::NoAnswer)
        link_.prompter().message(lastStatus, core::Prompter::Icon::Error);
}

void TDownloadForm::StopDownloadingButtonClick() {
    if (running_) running_->requestStop();
}

void TDownloadForm::reject() {
    if (running_) {
        running_->requestStop();
        return;
    }
    QDialog::reject();
}

} // namespace qv::ui
