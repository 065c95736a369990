// The Channel Manager's Upload and Download pages: their controls per model and their handlers
// over the channel upload and download flows.
#include "ui/channels/channel_manager_form.h"

#include "channels/channel_download.h"
#include "channels/channel_upload.h"
#include "core/data_folder.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "scanner/port_session.h"
#include "scanner/scanner_link.h"
#include "snapshots/channel_snapshot.h"
#include "snapshots/snapshot_settings.h"
#include "ui/channels/channel_table_model.h"
#include "ui/snapshots/restore_snapshot_form.h"
#include "ui/widgets/db_navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace qv::ui {

using engine::Table;

namespace {
QSpinBox* spin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // A starting range only; applyModel sets the maximum to the model's channel count.
    s->setRange(1, 1000);
    return s;
}
QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    return b;
}
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a spin box
    // could press one and start a run.
    b->setAutoDefault(false);
    return b;
}
// Writes the two labels into the caller's array, which must hold at least two pointers. The names
// are built from the bar's, so StatusBar gives StatusBarPanel0 and StatusBarPanel1, and the second
// panel gets twice the stretch of the first.
QStatusBar* statusBar(QWidget* parent, const char* name, QLabel* panels[2]) {
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(name);
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        panels[i] = new QLabel(bar);
        panels[i]->setObjectName(QString("%1Panel%2").arg(name).arg(i));
        bar->addWidget(panels[i], i == 0 ? 1 : 2);
    }
    return bar;
}

// What both pages have: the bank with its channel range along the top row of the page's grid, the
// run button with a Cancel that is on only while a run goes, and a two-panel status bar. The rows
// are made into the window's own fields.
struct TransferRows {
    QComboBox*& bank;
    QSpinBox *&start, *&stop;
    QPushButton *&run, *&cancel;
    QStatusBar*& bar;
    QLabel** panels;
};
// Both page builders fill this and TransferRows by position, so a new or moved member must be
// matched in both brace lists, or widgets end up with one another's names.
struct TransferRowNames {
    const char *bank, *start, *stop, *run, *runText, *cancel, *bar;
};
// Makes the shared widgets but lays out only the bank and channel range, in columns 0 to 5 of row
// 0. The run button, Cancel and the status bar are left for the caller to place, since the two
// pages have different rows beneath.
void makeTransferRows(QWidget* page, QGridLayout* grid, const TransferRowNames& n, const TransferRows& r,
                      core::Prompter& prompter) {
    r.bank = new QComboBox(page);
    r.bank->setObjectName(n.bank);
    r.start = spin(page, n.start);
    r.stop = spin(page, n.stop);
    r.run = button(page, n.run, n.runText);
    r.cancel = button(page, n.cancel, "&Cancel");
    r.cancel->setEnabled(false);
    r.bar = statusBar(page, n.bar, r.panels);
    grid->addWidget(new QLabel("&Bank:", page), 0, 0);
    grid->addWidget(r.bank, 0, 1);
    grid->addWidget(new QLabel("&Starting at Channel:", page), 0, 2);
    grid->addWidget(r.start, 0, 3);
    grid->addWidget(new QLabel("St&opping at Channel:", page), 0, 4);
    grid->addWidget(r.stop, 0, 5);
    QObject::connect(r.cancel, &QPushButton::clicked, page,
                     [&prompter] { prompter.setCancelRequested(true); });
}
} // namespace

// Builds the controls without their model-dependent state. applyModel fills the bank list, sets
// the ranges and hides options, and it touches widgets of both pages, so both builders must have
// run before it.
void TChannelManagerForm::buildUploadPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    makeTransferRows(page, grid,
                     {"UploadToBankComboBox", "UploadStartingAtSpinEdit", "UploadStoppingAtSpinEdit",
                      "UploadButton", "U&pload", "StopUploadingButton", "UploadStatusBar"},
                     {UploadToBankComboBox, UploadStartingAtSpinEdit, UploadStoppingAtSpinEdit, UploadButton,
                      StopUploadingButton, UploadStatusBar, UploadStatusPanel},
                     prompter_);
    AlphaTagAlignmentComboBox = new QComboBox(page);
    AlphaTagAlignmentComboBox->setObjectName("AlphaTagAlignmentComboBox");
    // The item's index is the alignment value itself: applyModel selects it from
    // link_.alignment(), and UploadButtonClick stores it and passes it on.
    AlphaTagAlignmentComboBox->addItems({"Left Justify", "Center", "Right Justify"});
    AlignmentLabel = new QLabel("Alpha Tags", page);
    UploadStepSizesCheckBox = check(page, "UploadStepSizesCheckBox", "Upload Step Sizes (0.0=AUTO)");
    UploadSelectedCheckBox = check(page, "UploadSelectedCheckBox",
                                   "Upload Only Selected Channels, Starting && Stopping at Channels Above");
    // Alt+A is the Easy Add menu's and Alt+U the page's own tab.
    BitBtn1 = button(page, "BitBtn1", "Select A&ll");
    BitBtn3 = button(page, "BitBtn3", "Select &Range");
    BitBtn2 = button(page, "BitBtn2", "Select &None");
    grid->addWidget(AlignmentLabel, 1, 0);
    grid->addWidget(AlphaTagAlignmentComboBox, 1, 1);
    grid->addWidget(UploadStepSizesCheckBox, 1, 2, 1, 4);
    grid->addWidget(UploadSelectedCheckBox, 2, 0, 1, 6);
    snapshotOptions = makeSnapshotOptionBoxes(page, settings_, link_);
    auto* guard = new QHBoxLayout;
    guard->addWidget(snapshotOptions.snapshot);
    guard->addWidget(snapshotOptions.verify);
    WriteAllChannelsCheckBox = new QCheckBox("Write every channel, even unchanged ones", page);
    WriteAllChannelsCheckBox->setObjectName("WriteAllChannelsCheckBox");
    WriteAllChannelsCheckBox->setToolTip(
        "Without it, a channel the snapshot shows already holding what its row would write is passed over");
    guard->addWidget(WriteAllChannelsCheckBox);
    guard->addStretch();
    grid->addLayout(guard, 3, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn2})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(UploadButton);
    buttons->addWidget(StopUploadingButton);
    grid->addLayout(buttons, 4, 0, 1, 6);
    grid->addWidget(UploadStatusBar, 5, 0, 1, 6);
    // Column 6 holds no widget and takes the spare width, which keeps the controls packed to the
    // left.
    grid->setColumnStretch(6, 1);
    // activated fires for a user's choice only, so the clearing and refilling in applyModel does
    // not move the channel range.
    connect(UploadToBankComboBox, &QComboBox::activated, this, [this] { UploadToBankComboBoxChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { SelectRangeClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(UploadButton, &QPushButton::clicked, this, [this] { UploadButtonClick(); });
}

void TChannelManagerForm::buildDownloadPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    makeTransferRows(page, grid,
                     {"DownLoadFromBankComboBox", "StartAtChannelSpinEdit", "StopAtChannelSpinEdit",
                      "DownLoadButton", "Do&wnload", "StopDownloadingButton", "StatusBar"},
                     {DownLoadFromBankComboBox, StartAtChannelSpinEdit, StopAtChannelSpinEdit, DownLoadButton,
                      StopDownloadingButton, StatusBar, StatusPanel},
                     prompter_);
    DownloadBlankChannelsCheckBox = check(page, "DownloadBlankChannelsCheckBox", "Download 0.0000 Channels");
    DownloadDelayAmountsCheckbox = check(page, "DownloadDelayAmountsCheckbox", "Delay Amount");
    DownloadStepSizesCheckBox = check(page, "DownloadStepSizesCheckBox", "Step Sizes");
    CheckForToneLockoutsCheckBox = check(page, "CheckForToneLockoutsCheckBox", "Check for Tone Lock Outs");
    DownloadBeepAlertCheckBox = check(page, "DownloadBeepAlertCheckBox", "Beep Alert");
    DownloadPrioritiesCheckBox = check(page, "DownloadPrioritiesCheckBox", "Priorities");
    DownloadBankAlphaTagsCheckBox = check(page, "DownloadBankAlphaTagsCheckBox", "Bank AlphaTag");
    auto* options = new QHBoxLayout;
    for (QCheckBox* b : {DownloadBlankChannelsCheckBox, DownloadDelayAmountsCheckbox,
                         DownloadStepSizesCheckBox, CheckForToneLockoutsCheckBox})
        options->addWidget(b);
    options->addStretch();
    grid->addLayout(options, 1, 0, 1, 6);
    auto* more = new QHBoxLayout;
    for (QCheckBox* b :
         {DownloadBeepAlertCheckBox, DownloadPrioritiesCheckBox, DownloadBankAlphaTagsCheckBox})
        more->addWidget(b);
    more->addStretch();
    more->addWidget(DownLoadButton);
    more->addWidget(StopDownloadingButton);
    grid->addLayout(more, 2, 0, 1, 6);
    grid->addWidget(StatusBar, 3, 0, 1, 6);
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(4, 1);
    connect(DownLoadFromBankComboBox, &QComboBox::activated, this,
            [this] { DownLoadFromBankComboBoxChange(); });
    connect(DownLoadButton, &QPushButton::clicked, this, [this] { DownLoadButtonClick(); });
}

// Refits the window to link_.model(): visibility first, then saved options, channel ranges and
// bank lists. Each call puts both ranges back to the whole scanner and clears the bank choice, so
// a range the user typed is lost; followScannerName makes a narrower update.
void TChannelManagerForm::applyModel() {
    features_ = channels::channelFeatures(link_.model(), link_.scannerModelName());
    const auto& f = features_;
    for (QWidget* w : std::initializer_list<QWidget*>{
             AttenuateDBCheckBox, AlphaTagAlignmentComboBox, AlignmentLabel, DownloadBankAlphaTagsCheckBox,
             CheckForToneLockoutsCheckBox, DownloadStepSizesCheckBox, DownloadDelayAmountsCheckbox,
             DownloadBeepAlertCheckBox, UploadStepSizesCheckBox, BeepAlertDBCheckBox, StepSizeDBComboBox,
             StepSizeLabel})
        w->setVisible(f.alphaTags);
    DelayAmountDBComboBox->setVisible(f.delayAmountList);
    DelayAmountLabel->setVisible(f.delayAmountList);
    TonesDBComboBox->setVisible(f.tones);
    TonesLabel->setVisible(f.tones);
    const std::pair<QCheckBox*, const char*> options[] = {
        {DownloadDelayAmountsCheckbox, "Download Delay Amounts"},
        {DownloadBeepAlertCheckBox, "Download Beep Alert"},
        {CheckForToneLockoutsCheckBox, "Check for Tone Lock Outs"},
        {DownloadStepSizesCheckBox, "Download Step Sizes"},
        {UploadStepSizesCheckBox, "Upload Step Sizes"}};
    // Options a scanner does not have stay unchecked, so they are never sent.
    for (const auto& [box, key] : options)
        box->setChecked(f.alphaTags && settings_.ReadBool("Channel Manager", key, true));
    DownloadBankAlphaTagsCheckBox->setChecked(f.alphaTags);
    snapshotOptions.load(settings_, link_);
    DownloadPrioritiesCheckBox->setChecked(
        settings_.ReadBool("Channel Manager", "Download Priorities", true));
    DownloadBlankChannelsCheckBox->setChecked(
        settings_.ReadBool("Channel Manager", "Download 0.0 Channels", false));
    // The maximum must be set before the values below, because a QSpinBox clamps to its current
    // range: with an old maximum of 100, setValue(500) would give 100.
    for (QSpinBox* s :
         {UploadStartingAtSpinEdit, UploadStoppingAtSpinEdit, StartAtChannelSpinEdit, StopAtChannelSpinEdit})
        s->setMaximum(f.channelCount);
    UploadStartingAtSpinEdit->setValue(1);
    StartAtChannelSpinEdit->setValue(1);
    UploadStoppingAtSpinEdit->setValue(f.channelCount);
    StopAtChannelSpinEdit->setValue(f.channelCount);
    AlphaTagAlignmentComboBox->setCurrentIndex(std::clamp(link_.alignment(), 0, 2));
    for (QComboBox* c : {UploadToBankComboBox, DownLoadFromBankComboBox}) {
        c->clear();
        // A ten-bank list is labelled by digit, so bank 10 shows as 0 (10 % 10), while other sizes
        // show plain numbers. bankRange works from the item's index, not its number, so the order
        // must stay bank 1 first.
        for (int b = 1; b <= f.bankListSize; ++b)
            c->addItem(QString::number(f.bankListSize == 10 ? b % 10 : b));
        c->addItem("All");
        c->setCurrentIndex(-1);
    }
}

// Updates just the delay amount feature once a port session has been opened. Calling applyModel at
// that point would reset the channel range and option boxes the run is about to read.
void TChannelManagerForm::followScannerName() {
    // BC250D and BC785D are one model index; only the name the scanner gives tells the delay list.
    features_.delayAmountList =
        channels::channelFeatures(link_.model(), link_.scannerModelName()).delayAmountList;
    DelayAmountDBComboBox->setVisible(features_.delayAmountList);
    DelayAmountLabel->setVisible(features_.delayAmountList);
}

namespace {
// Turns the chosen bank into a channel range. With a bankSize of 50, the third item (index 2)
// starts at 2 * 50 + 1 = 101 and stops at 101 + 50 - 1 = 150. "All" runs from 1 to allStop, which
// each caller picks. With no choice the spin boxes are left alone.
void bankRange(QComboBox* combo, const channels::ChannelFeatures& f, QSpinBox* start, QSpinBox* stop,
               int allStop) {
    const int p = combo->currentIndex();
    if (p < 0) return;
    if (combo->currentText() == "All") {
        start->setValue(1);
        stop->setValue(allStop);
        return;
    }
    start->setValue(p * f.bankSize + 1);
    stop->setValue(start->value() + f.bankSize - 1);
}
} // namespace

// For a ten-bank list "All" ends at ten full banks (10 * 50 = 500 with a bankSize of 50),
// otherwise at the model's channel count.
void TChannelManagerForm::UploadToBankComboBoxChange() {
    bankRange(UploadToBankComboBox, features_, UploadStartingAtSpinEdit, UploadStoppingAtSpinEdit,
              features_.bankListSize == 10 ? 10 * features_.bankSize : features_.channelCount);
}

void TChannelManagerForm::DownLoadFromBankComboBoxChange() {
    bankRange(DownLoadFromBankComboBox, features_, StartAtChannelSpinEdit, StopAtChannelSpinEdit,
              features_.channelCount);
}

// Ticks the selected-only box even with no file open, so the next upload follows the grid's
// selection and not the channel range alone.
void TChannelManagerForm::SelectAllClick() {
    if (file_.isOpen()) {
        DBGrid1->selectAll();
        runGuarded([this] { file_.table().First(); });
        syncFromTable();
    }
    UploadSelectedCheckBox->setChecked(true);
}

void TChannelManagerForm::SelectRangeClick() {
    if (file_.isOpen()) {
        Table& t = file_.table();
        std::vector<long> inRange;
        // Compares the Channel field's text as a number, both ends included. Blank or non-numeric
        // text gives 0 from atol, which is below the spin box minimum of 1 and so never in range.
        for (uint32_t r : t.visibleRecords()) {
            const uint8_t* rec = t.recordData(r);
            const long n = std::atol(t.fieldText(t.fieldIndex("Channel"), rec).c_str());
            if (n >= UploadStartingAtSpinEdit->value() && n <= UploadStoppingAtSpinEdit->value())
                inRange.push_back(r);
        }
        selectRecnos(inRange);
        runGuarded([&] { t.First(); });
        syncFromTable();
    }
    UploadSelectedCheckBox->setChecked(true);
}

// The box goes off along with the selection; left on, the next upload would be limited to an empty
// selection.
void TChannelManagerForm::SelectNoneClick() {
    if (file_.isOpen()) DBGrid1->clearSelection();
    UploadSelectedCheckBox->setChecked(false);
}

// Called with true just before a run and false just after, for the page that upload picks. While a
// run goes, record navigation, grid editing and the menu are off, because the run works on the
// same table.
void TChannelManagerForm::setTransferRunning(bool running, bool upload) {
    QPushButton* stop = upload ? StopUploadingButton : StopDownloadingButton;
    QPushButton* start = upload ? UploadButton : DownLoadButton;
    // Remembered before the start button is disabled, since Qt moves the focus away from a widget
    // that becomes disabled.
    if (running) focusBeforeTransfer_ = focusWidget();
    stop->setEnabled(running);
    start->setEnabled(!running && file_.isOpen());
    // The keyboard stays with the run: on Cancel while it goes, then back where it was.
    if (running) {
        if (stop->isVisible()) stop->setFocus();
    } else if (focusBeforeTransfer_ && focusBeforeTransfer_->isEnabled() &&
               focusBeforeTransfer_->isVisible()) {
        focusBeforeTransfer_->setFocus();
    } else if (start->isEnabled()) {
        start->setFocus();
    }
    DBNavigator1->setEnabled(!running);
    DBGrid1->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
    MainMenu->setEnabled(!running);
}

// Settles a pending edit before a single-channel run. Yes returns postPending's result; No cancels
// the edit. The function then succeeds only if the table is in Browse, so a state other than Edit
// or Browse yields false without a question.
bool TChannelManagerForm::askSaveFirst() {
    Table& t = file_.table();
    if (t.state() == Table::State::Edit &&
        prompter_.question("Do you want to save changes to this record first?"))
        return postPending();
    if (t.state() == Table::State::Edit) t.Cancel();
    return t.state() == Table::State::Browse;
}

// Runs the whole upload: pending edits are posted, the port opened, options read from the page,
// the guarded upload run, and then its results reported. UploadThisChannelButtonClick calls it
// too, with singleChannel_ set and the spin boxes holding one channel number. A failed post or
// port ends it before the page is switched to its running state.
void TChannelManagerForm::UploadButtonClick() {
    if (!postPending()) return;
    const scanner::PortSession port(link_);
    if (!port) return;
    followScannerName();
    settings_.WriteInteger("Scanner", "AlphaTag Alignment", AlphaTagAlignmentComboBox->currentIndex());
    channels::ChannelUploadOptions o;
    o.start = UploadStartingAtSpinEdit->value();
    o.stop = UploadStoppingAtSpinEdit->value();
    // A stop below the start is raised to it, in the options and on the page: 50 to 20 becomes 50
    // to 50, a single channel.
    if (o.stop < o.start) UploadStoppingAtSpinEdit->setValue(o.stop = o.start);
    o.selectedOnly = UploadSelectedCheckBox->isChecked() && !singleChannel_;
    o.selected = selectedRecnos();
    o.uploadStepSizes = UploadStepSizesCheckBox->isChecked();
    o.alignment = AlphaTagAlignmentComboBox->currentIndex();
    // Names the record itself, where start and stop give only a channel number that another row
    // could share.
    if (singleChannel_) o.singleRow = file_.table().RecNo();
    setTransferRunning(true, true);
    const snapshots::GuardOptions guard{
        snapshotOptions.snapshot->isChecked(), snapshotOptions.verify->isChecked(), core::dataFolder(),
        snapshots::IncompleteSnapshot::Ask, WriteAllChannelsCheckBox->isChecked()};
    // Declared outside the lambda because the reports below read it. If the upload call throws,
    // the assignment is skipped and g keeps its initial values.
    snapshots::GuardedChannelUpload g;
    runGuarded([&] {
        g = snapshots::runGuardedChannelUpload(
            link_, file_.table(), prompter_, settings_, o, guard,
            [this](int panel, const QString& text) { UploadStatusPanel[panel]->setText(text); },
            [this](const QString& text) { UploadStatusPanel[0]->setText(text); });
    });
    setTransferRunning(false, true);
    // The last step shown was the snapshot's: say where the upload ended.
    if (g.stoppedBeforeUpload) UploadStatusPanel[0]->setText(tr("Nothing was uploaded."));
    const channels::ChannelUploadResult& r = g.upload;
    // What was written and what the snapshot showed unchanged: a run with nothing to write says so.
    if (r.ran && !r.cancelled && r.contact == scanner::Contact::Ok)
        UploadStatusPanel[1]->setText(r.summary().section(';', 0, 0));
    if (r.contact != scanner::Contact::Ok) prompter_.message(r.stoppedText(), core::Prompter::Icon::Error);
    // The scanner's refusals are told at the end, channel by channel.
    if (!r.refused.empty() || !r.toneNotSent.empty())
        prompter_.message("Some channels were not written as they stand in the file.",
                          core::Prompter::Icon::Warning, {}, r.summary());
    // Filled by position, and it holds a pointer to g.differences, so it must not outlive g.
    GuardReport report{g.stoppedBeforeUpload, g.error, g.verifyError, &g.differences, g.snapshotIncomplete,
                       g.unreadable,          {}};
    if (g.scannerSilent) report.error = "The scanner did not answer; nothing was uploaded.";
    // A snapshot stopped by the scanner going away, or rows no channel holds, are no snapshot
    // trouble that turning snapshots off would mend.
    if (g.stoppedBeforeUpload && !g.scannerSilent && (g.rowsRefused || g.contact != scanner::Contact::Ok))
        prompter_.message(g.error, core::Prompter::Icon::Error);
    else
        reportGuard(report, prompter_, this, runDialog);
    model_->refresh(true);
    EnableControls(); // the status line says "Ready..." again, not what a find said before
}

// runDialog, when set, takes the place of exec() for showing a window, and it is handed on so that
// the restore window can use it as well.
void TChannelManagerForm::RestoreSnapshot1Click() {
    if (!postPending()) return;
    TRestoreSnapshotForm window(link_, settings_, core::dataFolder(), this);
    window.runDialog = runDialog;
    if (runDialog)
        runDialog(window);
    else
        window.exec();
}

// Uploads the current record through the normal upload handler by lending it the spin boxes: both
// are set to the record's channel, UploadButtonClick reads them, and the user's range is put back.
// A RecNo of 0 or less means there is no row to send.
void TChannelManagerForm::UploadThisChannelButtonClick() {
    Table& t = file_.table();
    if (!t.isOpen() || t.RecNo() <= 0) return;
    UploadThisChannelButton->setEnabled(false);
    // Makes UploadButtonClick ignore the selected-only box and name the current record. It must be
    // cleared on the way out, or the next ordinary upload would be treated as a single-channel
    // one.
    singleChannel_ = true;
    if (askSaveFirst()) {
        setStatus("Uploading...");
        const int start = UploadStartingAtSpinEdit->value(), stop = UploadStoppingAtSpinEdit->value();
        const int n = int(t.getInteger("Channel"));
        UploadStartingAtSpinEdit->setValue(n);
        UploadStoppingAtSpinEdit->setValue(n);
        UploadButtonClick();
        UploadStartingAtSpinEdit->setValue(start);
        UploadStoppingAtSpinEdit->setValue(stop);
        setStatus("Ready...");
    }
    singleChannel_ = false;
    UploadThisChannelButton->setEnabled(true);
}

// Follows the upload handler's order: post, open the port, follow the scanner's name, read the
// options, run, restore the controls, report. The run works on the open file's table and is not
// wrapped in the snapshot guard.
void TChannelManagerForm::DownLoadButtonClick() {
    if (!postPending()) return;
    const scanner::PortSession port(link_);
    if (!port) return;
    followScannerName();
    channels::ChannelDownloadOptions o;
    o.start = StartAtChannelSpinEdit->value();
    o.stop = StopAtChannelSpinEdit->value();
    o.blankChannels = DownloadBlankChannelsCheckBox->isChecked();
    o.delayAmounts = DownloadDelayAmountsCheckbox->isChecked();
    o.stepSizes = DownloadStepSizesCheckBox->isChecked();
    o.toneLockouts = CheckForToneLockoutsCheckBox->isChecked();
    o.beepAlert = DownloadBeepAlertCheckBox->isChecked();
    o.priorities = DownloadPrioritiesCheckBox->isChecked();
    o.bankAlphaTags = DownloadBankAlphaTagsCheckBox->isChecked();
    o.singleChannel = singleChannel_;
    setTransferRunning(true, false);
    channels::ChannelDownload download(link_, file_.table(), rules_, prompter_);
    // Set before run so that progress has somewhere to go; the panel number indexes StatusPanel,
    // so it must be 0 or 1.
    download.onStatus = [this](int panel, const QString& text) { StatusPanel[panel]->setText(text); };
    channels::ChannelDownloadResult r;
    runGuarded([&] { r = download.run(o); });
    setTransferRunning(false, false);
    if (r.contact != scanner::Contact::Ok) prompter_.message(r.stoppedText(), core::Prompter::Icon::Error);
    EnableControls();
}

// Mirror of UploadThisChannelButtonClick, using the Download page's spin boxes. If askSaveFirst
// returns false no download is started, and the flag is still cleared.
void TChannelManagerForm::DownloadThisChannelButtonClick() {
    Table& t = file_.table();
    if (!t.isOpen() || t.RecNo() <= 0) return;
    singleChannel_ = true;
    if (askSaveFirst()) {
        setStatus("Downloading...");
        const int start = StartAtChannelSpinEdit->value(), stop = StopAtChannelSpinEdit->value();
        // Read after askSaveFirst, so a channel number changed in a pending edit has been posted
        // or cancelled by now.
        const int n = int(t.getInteger("Channel"));
        StartAtChannelSpinEdit->setValue(n);
        StopAtChannelSpinEdit->setValue(n);
        DownLoadButtonClick();
        StartAtChannelSpinEdit->setValue(start);
        StopAtChannelSpinEdit->setValue(stop);
        setStatus("Ready...");
    }
    singleChannel_ = false;
}

} // namespace qv::ui
