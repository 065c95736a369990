#include "ui/trunked/upload_form.h"

#include "ui/trunked/check_box_state.h"
#include "ui/trunked/transfer_rows.h"
#include "ui/widgets/window_placement.h"

#include "core/data_folder.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "reftables/systems_table.h"
#include "scanner/scanner_link.h"
#include "snapshots/snapshot_settings.h"
#include "snapshots/trunked_snapshot.h"
#include "trunked/trunk_bank.h"
#include "trunked/trunked_upload.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
const QString kView = QStringLiteral("UploadView");
// Its size until the user gives it another; it opens centred over the window that opened it.
const QSize kDesignedSize(429, 331);
constexpr int kHelpTopic = 1012;
} // namespace

QCheckBox* TUploadForm::checkBox(const char* name, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setChecked(true);
    return box;
}

TUploadForm::TUploadForm(scanner::ScannerLink& link, core::SettingsStore& settings, engine::Table* talkgroups,
                         reftables::SystemsTable* systems, engine::Table* frequencies, QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings), talkgroups_(talkgroups), systems_(systems),
      frequencies_(frequencies) {
    setObjectName("TUploadForm");
    setWindowTitle(tr("Upload Trunked Data to Scanner"));

    SystemsComboBox = new QComboBox(this);
    SystemsComboBox->setObjectName("SystemsComboBox");
    SystemsComboBox->setToolTip(tr("Choose a system from your Quorvane files to upload"));
    SystemsComboBox->setMinimumContentsLength(20);
    TTTypeLabel = new QLabel(this);
    TTTypeLabel->setObjectName("TTTypeLabel");
    UploadToBankComboBox = new QComboBox(this);
    UploadToBankComboBox->setObjectName("UploadToBankComboBox");
    StartAtChannelSpinEdit = new QSpinBox(this);
    StartAtChannelSpinEdit->setObjectName("StartAtChannelSpinEdit");
    StartAtChannelSpinEdit->setRange(1, 1000);

    UploadFrequenciesCheckBox = checkBox("UploadFrequenciesCheckBox", tr("Upload Frequencies"));
    UseFMModeCheckBox = checkBox("UseFMModeCheckBox", tr("Use FM Mode instead of NFM"));
    UseFMModeCheckBox->setChecked(false);
    UploadFleetMapCheckBox = checkBox("UploadFleetMapCheckBox", tr("Upload Fleetmap"));
    UploadScanListsCheckBox = checkBox("UploadScanListsCheckBox", tr("Upload Scan Lists"));
    ClearScanListsFirstCheckBox = checkBox("ClearScanListsFirstCheckBox", tr("Clear Scan Lists First"));
    AlphaTagAlignmentComboBox = new QComboBox(this);
    AlphaTagAlignmentComboBox->setObjectName("AlphaTagAlignmentComboBox");
    for (const char* name : trunked::kAlignmentNames)
        AlphaTagAlignmentComboBox->addItem(tr(name));
    alignmentLabel_ = new QLabel(tr("Alpha Tags"), this);
    UploadEnabledScanListsCheckBox =
        checkBox("UploadEnabledScanListsCheckBox", tr("Upload Enabled Scan Lists"));
    UploadLockOutsCheckBox = checkBox("UploadLockOutsCheckBox", tr("Upload Lock Outs"));
    ClearLockOutsCheckBox = checkBox("ClearLockOutsCheckBox", tr("Clear Lock Outs First"));
    UpLoadPrioritiesCheckBox =
        checkBox("UpLoadPrioritiesCheckBox", tr("Upload Priorities based on Quorvane Custom Check Field"));
    UploadBeepAlertCheckBox = checkBox("UploadBeepAlertCheckBox", tr("Upload BeepAlert"));
    WaitForTrunkModeCheckBox =
        checkBox("WaitForTrunkModeCheckBox", tr("Wait for Trunk Mode to Upload Talkgroup Data"));
    WaitForTrunkModeCheckBox->setToolTip(
        tr("Uncheck if you want Quorvane to Program Talkgroups and Related Data, "
           "even if the scanner will not go into TrunkTracking Mode."));

    snapshotOptions = makeSnapshotOptionBoxes(this, settings, link);
    LeftOutLabel = new QLabel(this);
    LeftOutLabel->setObjectName("LeftOutLabel");
    LeftOutLabel->setWordWrap(true);
    LeftOutLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LeftOutLabel->setAccessibleName(tr("Records left out of the scan lists"));
    LeftOutLabel->hide();
    SnapshotStatusLabel = new QLabel(this);
    SnapshotStatusLabel->setObjectName("SnapshotStatusLabel");
    // A long result wraps inside the window rather than widening it.
    SnapshotStatusLabel->setWordWrap(true);

    rows_ = makeTransferRows(
        this, {"UploadButton", tr("&Upload"), "StopUploadingButton", tr("&Stop Uploading"), kHelpTopic});
    UploadButton = rows_.run;
    StopUploadingButton = rows_.stop;
    HelpBtn = rows_.help;
    StatusPanel = rows_.status;
    RecordCountLabel = rows_.recordCount;
    // Like a status bar: a long step text is cut at the window's edge, it does not widen the window.
    StatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(tr("System:"), this), 0, 0);
    top->addWidget(SystemsComboBox, 0, 1);
    top->addWidget(TTTypeLabel, 0, 2);
    top->addWidget(new QLabel(tr("Upload To Bank:"), this), 1, 0);
    top->addWidget(UploadToBankComboBox, 1, 1);
    top->addWidget(new QLabel(tr("Start At Channel:"), this), 2, 0);
    top->addWidget(StartAtChannelSpinEdit, 2, 1);
    top->setColumnStretch(1, 1);

    // Two columns, each a group of its own: Tab walks down the left one, then the right one.
    auto* left = new QVBoxLayout;
    for (QCheckBox* b :
         {UploadFrequenciesCheckBox, UseFMModeCheckBox, UploadFleetMapCheckBox, UploadScanListsCheckBox,
          ClearScanListsFirstCheckBox, UploadEnabledScanListsCheckBox})
        left->addWidget(b);
    auto* right = new QVBoxLayout;
    for (QCheckBox* b : {UploadLockOutsCheckBox, ClearLockOutsCheckBox, UploadBeepAlertCheckBox})
        right->addWidget(b);
    auto* alignment = new QHBoxLayout;
    alignment->addWidget(alignmentLabel_);
    alignment->addWidget(AlphaTagAlignmentComboBox);
    alignment->addStretch();
    right->addLayout(alignment);
    right->addStretch();
    auto* boxes = new QGridLayout;
    boxes->addLayout(left, 0, 0);
    boxes->addLayout(right, 0, 1);
    boxes->addWidget(UpLoadPrioritiesCheckBox, 1, 0, 1, 2);
    boxes->addWidget(WaitForTrunkModeCheckBox, 2, 0, 1, 2);
    boxes->addWidget(snapshotOptions.snapshot, 3, 0);
    boxes->addWidget(snapshotOptions.verify, 3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->addStretch();
    layout->addLayout(rows_.buttons);
    layout->addWidget(LeftOutLabel);
    layout->addWidget(SnapshotStatusLabel);
    layout->addLayout(rows_.statusRow);

    connect(UploadButton, &QPushButton::clicked, this, &TUploadForm::UploadButtonClick);
    connect(StopUploadingButton, &QPushButton::clicked, this, &TUploadForm::StopUploadingButtonClick);
    connect(SystemsComboBox, &QComboBox::activated, this, &TUploadForm::SystemsComboBoxChange);
    connect(UploadToBankComboBox, &QComboBox::currentIndexChanged, this,
            &TUploadForm::UploadToBankComboBoxChange);
}

TUploadForm::~TUploadForm() {
    if (shown_) savePlacement(this, settings_, kView);
}

void TUploadForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        restorePlacement(this, settings_, kView, kDesignedSize);
        link_.LoadScannerSettings();
        snapshotOptions.load(settings_, link_);
        WaitForTrunkModeCheckBox->setVisible(true);
        WaitForTrunkModeCheckBox->setChecked(true);
        AlphaTagAlignmentComboBox->setCurrentIndex(qBound(0, link_.alignment(), 2));
        const auto& traits = link_.traits();
        UploadToBankComboBox->clear();
        UploadToBankComboBox->addItems(trunked::bankEntries(traits));
        UploadToBankComboBox->setCurrentIndex(-1);
        SystemsComboBox->clear();
        if (!systems_ || !systems_->isOpen()) {
            link_.prompter().message(tr("Systems Table Not Open"), core::Prompter::Icon::Error);
        } else {
            for (const std::string& name : systems_->values("System"))
                SystemsComboBox->addItem(core::fromTable(name));
        }
        SystemsComboBox->setCurrentIndex(-1);
        applyModel();
    }
    QDialog::showEvent(event);
}

void TUploadForm::applyModel() {
    const trunked::UploadCheckBoxes b = trunked::uploadCheckBoxes(link_.model());
    applyCheckBoxState(UploadFleetMapCheckBox, b.fleetMap);
    applyCheckBoxState(UpLoadPrioritiesCheckBox, b.priorities);
    applyCheckBoxState(UploadBeepAlertCheckBox, b.beepAlert);
    applyCheckBoxState(UploadLockOutsCheckBox, b.lockOuts);
    applyCheckBoxState(ClearLockOutsCheckBox, b.clearLockOuts);
    applyCheckBoxState(UploadEnabledScanListsCheckBox, b.enabledScanLists);
    applyCheckBoxState(WaitForTrunkModeCheckBox, b.waitForTrunkMode);
    alignmentLabel_->setVisible(b.alignmentVisible);
    AlphaTagAlignmentComboBox->setVisible(b.alignmentVisible);
}

void TUploadForm::UploadToBankComboBoxChange() {
    const auto bank = trunked::bankAt(UploadToBankComboBox->currentIndex(), link_.traits());
    if (!bank) return;
    StartAtChannelSpinEdit->setRange(bank->firstChannel(link_.traits()), bank->lastChannel(link_.traits()));
    StartAtChannelSpinEdit->setValue(bank->firstChannel(link_.traits()));
}

void TUploadForm::SystemsComboBoxChange() {
    const QString name = SystemsComboBox->currentText();
    if (!systems_) return;
    const auto values = trunked::lookUpSystem(*systems_, name);
    if (!values) {
        // The values of the system chosen before stay in use.
        link_.prompter().message(tr("System Not Found.:") + name, core::Prompter::Icon::Error);
        return;
    }
    system_ = *values;
    TTTypeLabel->setText(trunked::uploadTypeLabel(system_.type));
    // What the upload would leave out is shown as soon as the system is chosen.
    if (talkgroups_) showLeftOut(trunked::leftOutRecords(*talkgroups_, name, link_.traits()));
}

void TUploadForm::showLeftOut(const trunked::LeftOut& leftOut) {
    LeftOutLabel->setText(leftOut.lines.join(QLatin1Char('\n')));
    LeftOutLabel->setVisible(!leftOut.lines.isEmpty());
}

trunked::UploadOptions TUploadForm::options() const {
    trunked::UploadOptions o;
    o.system = SystemsComboBox->currentIndex() >= 0 ? SystemsComboBox->currentText() : QString();
    o.trunk = system_;
    o.bankPosition = UploadToBankComboBox->currentIndex();
    o.startChannel = StartAtChannelSpinEdit->value();
    o.uploadFrequencies = UploadFrequenciesCheckBox->isChecked();
    o.useFmMode = UseFMModeCheckBox->isChecked();
    o.uploadFleetMap = UploadFleetMapCheckBox->isChecked();
    o.uploadScanLists = UploadScanListsCheckBox->isChecked();
    o.clearScanListsFirst = ClearScanListsFirstCheckBox->isChecked();
    o.alignment = qMax(0, AlphaTagAlignmentComboBox->currentIndex());
    o.uploadEnabledScanLists = UploadEnabledScanListsCheckBox->isChecked();
    o.uploadLockOuts = UploadLockOutsCheckBox->isChecked();
    o.clearLockOutsFirst = ClearLockOutsCheckBox->isChecked();
    o.uploadPriorities = UpLoadPrioritiesCheckBox->isChecked();
    o.uploadBeepAlert = UploadBeepAlertCheckBox->isChecked();
    o.waitForTrunkMode = WaitForTrunkModeCheckBox->isChecked();
    return o;
}

void TUploadForm::UploadButtonClick() {
    if (running_) return;
    const trunked::UploadOptions o = options();
    snapshots::TrunkedUploadRun run;
    run.talkgroups = talkgroups_;
    run.frequencies = frequencies_;
    run.settings = &settings_;
    run.onStatus = [this](const QString& text) { StatusPanel->setText(text); };
    run.onRecordCount = [this](const QString& text) { RecordCountLabel->setText(text); };
    run.onStarted = [this](trunked::TrunkedUpload* upload) { running_ = upload; };
    run.onLeftOut = [this](const trunked::LeftOut& leftOut) { showLeftOut(leftOut); };
    const snapshots::GuardOptions guard{snapshotOptions.snapshot->isChecked(),
                                        snapshotOptions.verify->isChecked(), core::dataFolder(),
                                        snapshots::IncompleteSnapshot::Ask};
    rows_.setRunning(true);
    SnapshotStatusLabel->clear();
    const auto g = snapshots::runGuardedTrunkedUpload(
        link_, link_.prompter(), settings_, o, run, guard,
        [this](const QString& text) { SnapshotStatusLabel->setText(text); });
    outcome_ = g.outcome;
    running_ = nullptr;
    rows_.setRunning(false);
    if (outcome_ == trunked::Outcome::MissingChoice && !g.stoppedBeforeUpload)
        (o.system.isEmpty() ? static_cast<QWidget*>(SystemsComboBox) : UploadToBankComboBox)->setFocus();
    if (g.stoppedBeforeUpload) SnapshotStatusLabel->setText(tr("Nothing was uploaded."));
    // The status line is cut at the window's edge: a scanner gone away or silent, with the last item
    // it took whole, is told in full.
    if (outcome_ == trunked::Outcome::PortLost || outcome_ == trunked::Outcome::NoAnswer)
        link_.prompter().message(g.finalStatus, core::Prompter::Icon::Error);
    reportGuard({g.stoppedBeforeUpload,
                 g.error,
                 g.verifyError,
                 &g.differences,
                 g.snapshotIncomplete,
                 g.unreadable,
                 {}},
                link_.prompter(), this, runDialog);
}

void TUploadForm::StopUploadingButtonClick() {
    if (running_) running_->requestStop();
}

void TUploadForm::reject() {
    // Closing the window while it uploads stops the upload first.
    if (running_) {
        running_->requestStop();
        return;
    }
    QDialog::reject();
}

} // namespace qv::ui
