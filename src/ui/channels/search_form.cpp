/*
 * Shows the scanner's search banks and edits one at a time over the scanner link. The first show
 * opens the port and fills the bank list, a click on a bank reads it into the fields, and the
 * upload button writes the fields back to the current row's bank. The row number serves as the
 * bank number throughout, and each entry's text is that number, a colon and the alpha tag. The
 * port stays open from the first show until done() closes it, and loss of contact is checked after
 * each exchange.
 */
#include "ui/channels/search_form.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "ui/widgets/help.h"
#include "ui/widgets/window_placement.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qv::ui {

// Only builds the widgets and wires them; nothing is asked of the scanner until showEvent. The
// link, settings and prompter are kept by reference and must outlive the window.
TSearchForm::TSearchForm(scanner::ScannerLink& link, core::SettingsStore& settings, core::Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings), prompter_(prompter), ranges_(link) {
    setObjectName("TSearchForm");
    setWindowTitle("Manage Search Ranges");
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Search Bank:", this));
    SearchBanksListBox = new QListWidget(this);
    SearchBanksListBox->setObjectName("SearchBanksListBox");
    left->addWidget(SearchBanksListBox);
    body->addLayout(left, 1);
    auto* form = new QFormLayout;
    AlphaTagEdit = new QLineEdit(this);
    AlphaTagEdit->setObjectName("AlphaTagEdit");
    AlphaTagEdit->setMaxLength(16);
    LowerLimitMaskEdit = new QLineEdit(this);
    LowerLimitMaskEdit->setObjectName("LowerLimitMaskEdit");
    UpperLimitMaskEdit = new QLineEdit(this);
    UpperLimitMaskEdit->setObjectName("UpperLimitMaskEdit");
    StepSizeComboBox = new QComboBox(this);
    StepSizeComboBox->setObjectName("StepSizeComboBox");
    StepSizeComboBox->addItems(channels::searchStepList());
    ModeComboBox = new QComboBox(this);
    ModeComboBox->setObjectName("ModeComboBox");
    ModeComboBox->addItems(channels::searchModeList());
    form->addRow("AlphaTag:", AlphaTagEdit);
    form->addRow("Lower Limit:", LowerLimitMaskEdit);
    form->addRow("Upper Limit:", UpperLimitMaskEdit);
    form->addRow("Step Size:", StepSizeComboBox);
    form->addRow("Mode:", ModeComboBox);
    body->addLayout(form, 2);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("Upload to Scanner", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Close", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton("&Help", this);
    BitBtn3->setObjectName("BitBtn3");
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        // Push buttons in a QDialog are auto-default otherwise, and Enter in one of the edits
        // would then press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    connect(SearchBanksListBox, &QListWidget::itemClicked, this, [this] { SearchBanksListBoxClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Close goes through accept(), which ends in done(), so the port is closed this way as well.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this, [] { showHelpTopic(1015); });
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. loaded_ stays set, so the port is opened and the banks are read at most once per
    // object.
    if (event->spontaneous() || loaded_) return;
    loaded_ = true;
    restorePlacement(this, settings_, "SearchView", QSize(499, 246));
    // Lets the window paint before the scanner traffic below occupies the thread.
    QApplication::processEvents();
    link_.OpenScannerPort();
    ranges_.enter();
    SearchBanksListBox->clear();
    // The callback passes progress text on to the main window; onMainStatus may be left empty,
    // hence the test.
    SearchBanksListBox->addItems(ranges_.bankEntries([this](const QString& text) {
        if (onMainStatus) onMainStatus(text);
    }));
    tellContact();
}

// Called after the initial load, each read and each write. contactTold_ is never reset, so
// repeated failures in one window give a single message.
void TSearchForm::tellContact() {
    if (ranges_.contact() != scanner::Contact::Ok && !contactTold_) {
        contactTold_ = true;
        prompter_.message(ranges_.stoppedText(), core::Prompter::Icon::Error);
    }
}

void TSearchForm::SearchBanksListBoxClick() {
    const int p = SearchBanksListBox->currentRow();
    if (p < 0) return;
    StatusBar->showMessage("Reading Search Range...");
    // Drops the one-digit bank number and the colon: "3:Airport" gives "Airport". A two-digit
    // number would leave its colon in the tag.
    AlphaTagEdit->setText(SearchBanksListBox->currentItem()->text().mid(2));
    const channels::SearchBank b = ranges_.read(p);
    tellContact();
    // A limit or step the scanner does not answer keeps what the control showed.
    if (!b.lower.isEmpty()) LowerLimitMaskEdit->setText(b.lower);
    if (!b.upper.isEmpty()) UpperLimitMaskEdit->setText(b.upper);
    if (b.step >= 0) StepSizeComboBox->setCurrentIndex(b.step);
    // Unlike the limits and the step, the mode is set from every read without a test.
    ModeComboBox->setCurrentIndex(b.mode);
    StatusBar->clearMessage();
}

// Gathers the fields into a bank and writes it to the current row. The limits are trimmed of outer
// spaces, while the tag is sent as typed.
void TSearchForm::BitBtn1Click() {
    const int p = SearchBanksListBox->currentRow();
    if (p < 0) {
        prompter_.message("Please select a bank first.", core::Prompter::Icon::Information);
        SearchBanksListBox->setFocus();
        return;
    }
    StatusBar->showMessage("Writing Search Range...");
    channels::SearchBank b;
    b.alphaTag = AlphaTagEdit->text();
    b.lower = LowerLimitMaskEdit->text().trimmed();
    b.upper = UpperLimitMaskEdit->text().trimmed();
    b.step = StepSizeComboBox->currentIndex();
    b.mode = ModeComboBox->currentIndex();
    // Must keep the "number:tag" form, because SearchBanksListBoxClick cuts two characters off to
    // get the tag back.
    SearchBanksListBox->item(p)->setText(QString::number(p) + ":" + b.alphaTag);
    ranges_.write(p, b);
    StatusBar->clearMessage();
    tellContact();
}

// Close, Escape and the title bar's close button all end here, which makes it the one place to
// release the port. The placement is saved only if the window was really shown, so a window that
// never loaded cannot overwrite the stored one.
void TSearchForm::done(int result) {
    if (loaded_) savePlacement(this, settings_, "SearchView");
    link_.CloseScannerPort();
    QDialog::done(result);
}

} // namespace qv::ui
