/*
 * Collects and checks the settings for one frequency import. The constructor lays out the window
 * from the file's preview, including the suggested positions; FormShow then fills the system list
 * and must be called before the window is shown. OK leads to BitBtn1Click, which accepts only when
 * the entries pass, and the caller reads options() afterwards. The form keeps its own copy of the
 * preview because the checks depend on the kind of source.
 */
#include "ui/exchange/frequency_import_form.h"

#include "core/prompter.h"
#include "ui/exchange/field_drop.h"
#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// Indexed like Edit and the preview's positions, so a caption's place here decides which field its
// box is labelled as.
const char* const kCaptions[exchange::FrequencyFieldCount] = {"System",    "Frequency", "Channel",
                                                              "Call Sign", "Notes",     "Location"};
bool readsAsNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

TFrequencyImportForm::TFrequencyImportForm(const exchange::FrequencyImportPreview& preview,
                                           core::Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), preview_(preview),
      prompter_(prompter) {
    setObjectName("TFrequencyImportForm");
    setWindowTitle("Import Frequencies");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Available Fields:", this));
    AvailableFieldsListBox = new QListWidget(this);
    AvailableFieldsListBox->setObjectName("AvailableFieldsListBox");
    AvailableFieldsListBox->setMinimumWidth(130);
    left->addWidget(AvailableFieldsListBox);
    layout->addLayout(left);
    // A child of the form, so it is deleted together with the boxes it watches.
    drop_ = new FieldDrop(AvailableFieldsListBox, this);

    auto* middle = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("<b>Field</b>", this), 0, 0);
    grid->addWidget(new QLabel("<b>Position</b>", this), 0, 1);
    grid->addWidget(new QLabel("<b>Value when no position</b>", this), 0, 2);
    for (int i = 0; i < exchange::FrequencyFieldCount; ++i) {
        Edit[i] = new QLineEdit(this);
        Edit[i]->setObjectName(QString("Edit%1").arg(i + 1));
        // Two characters allow positions up to 99. The limit also holds for the preview's text set
        // below, which would be cut to fit.
        Edit[i]->setMaxLength(2);
        Edit[i]->setFixedWidth(40);
        drop_->attach(Edit[i]);
        Edit[i]->setText(preview.positions[size_t(i)]);
        auto* label = new QLabel(QString(kCaptions[i]) + ":", this);
        label->setBuddy(Edit[i]);
        // Row 0 holds the headings, so field i sits in row i + 1; the default value widgets below
        // use the same rule to line up with their fields.
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(Edit[i], i + 1, 1);
    }
    FSystemImportComboBox = new QComboBox(this);
    FSystemImportComboBox->setObjectName("FSystemImportComboBox");
    FSystemImportComboBox->setEditable(true);
    FSystemImportComboBox->setMinimumWidth(160);
    FCallSignImportDefaultEdit = new QLineEdit(this);
    FCallSignImportDefaultEdit->setObjectName("FCallSignImportDefaultEdit");
    FLocationImportDefaultEdit = new QLineEdit(this);
    FLocationImportDefaultEdit->setObjectName("FLocationImportDefaultEdit");
    // Only these three fields have a value to fall back on; the other rows leave the third column
    // empty.
    grid->addWidget(FSystemImportComboBox, exchange::FISystem + 1, 2);
    grid->addWidget(FCallSignImportDefaultEdit, exchange::FICallSign + 1, 2);
    grid->addWidget(FLocationImportDefaultEdit, exchange::FILocation + 1, 2);
    middle->addLayout(grid);

    auto* exclude = new QGroupBox("Exclude Frequencies", this);
    auto* ex = new QGridLayout(exclude);
    // Both limits stay text: they are checked as numbers on OK and handed on by options()
    // unconverted.
    MinEdit = new QLineEdit("850.0000", exclude);
    MinEdit->setObjectName("MinEdit");
    MaxEdit = new QLineEdit("999.9999", exclude);
    MaxEdit->setObjectName("MaxEdit");
    AvoidDuplicatesCheckBox = new QCheckBox("Avoid Duplicates", exclude);
    AvoidDuplicatesCheckBox->setObjectName("AvoidDuplicatesCheckBox");
    AvoidDuplicatesCheckBox->setChecked(true);
    ex->addWidget(new QLabel("Less Than:", exclude), 0, 0);
    ex->addWidget(MinEdit, 0, 1);
    ex->addWidget(new QLabel("Greater Than:", exclude), 1, 0);
    ex->addWidget(MaxEdit, 1, 1);
    ex->addWidget(AvoidDuplicatesCheckBox, 2, 0, 1, 2);
    middle->addWidget(exclude);
    runBoxes = makeImportRunBoxes(this);
    middle->addWidget(runBoxes.keepGoing);
    middle->addWidget(runBoxes.update);
    layout->addLayout(middle);

    auto* buttons = new QVBoxLayout;
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    HelpButton = new QPushButton("&Help", this);
    HelpButton->setObjectName("HelpButton");
    for (QPushButton* b : {BitBtn1, CancelButton, HelpButton})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Connected to the check and not straight to accept, so that a wrong entry keeps the window
    // open.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] { showHelpFor(this); });

    AvailableFieldsListBox->addItems(preview.items);
    AvailableFieldsListBox->setEnabled(preview.listEnabled);
    // A trunker list has no fields to place.
    if (preview.source == exchange::FrequencySource::Trunker31)
        for (QLineEdit* e : Edit)
            e->setEnabled(false);
}

void TFrequencyImportForm::FormShow(const QStringList& systems) {
    FSystemImportComboBox->clear();
    for (const QString& s : systems)
        if (s != "***ALL***") FSystemImportComboBox->addItem(s);
    // Empty until the user names the system: a frequency filed under a name nobody chose is lost.
    FSystemImportComboBox->setCurrentIndex(-1);
    FSystemImportComboBox->clearEditText();
}

void TFrequencyImportForm::BitBtn1Click() {
    const QString system = FSystemImportComboBox->currentText().trimmed();
    // A system name is needed unless the file supplies it. A "3" in the System box means the names
    // come from the third field and the combo may stay empty; a box with only spaces counts as
    // empty. A trunker list has no positions, so there the name is required every time.
    const bool systemPlaced = preview_.source != exchange::FrequencySource::Trunker31 &&
                              !Edit[exchange::FISystem]->text().trimmed().isEmpty();
    // The combo is editable, so "***ALL***" can still be typed although FormShow leaves it out of
    // the list.
    if (!systemPlaced && (system.isEmpty() || system == "***ALL***")) {
        prompter_.message("Please enter a System name.", core::Prompter::Icon::Information);
        FSystemImportComboBox->setFocus();
        return;
    }
    if (preview_.source != exchange::FrequencySource::Trunker31) {
        for (QLineEdit* e : {MinEdit, MaxEdit}) {
            // An empty limit passes. The first one that does not read as a number gets the focus,
            // and the window stays open for another try.
            if (!e->text().isEmpty() && !readsAsNumber(e->text())) {
                prompter_.message("Invalid Frequency. Please correct.", core::Prompter::Icon::Information);
                e->setFocus();
                return;
            }
        }
    }
    accept();
}

// Reads the widgets as they stand, without checking them again. Positions are trimmed so that a
// blank box and an empty one mean the same. The beforeChange hook is not set here; the caller adds
// it to the returned copy.
exchange::FrequencyImportOptions TFrequencyImportForm::options() const {
    exchange::FrequencyImportOptions o;
    for (int i = 0; i < exchange::FrequencyFieldCount; ++i)
        o.positions[size_t(i)] = Edit[i]->text().trimmed();
    o.system = FSystemImportComboBox->currentText();
    o.callSign = FCallSignImportDefaultEdit->text();
    o.location = FLocationImportDefaultEdit->text();
    o.minText = MinEdit->text();
    o.maxText = MaxEdit->text();
    o.avoidDuplicates = AvoidDuplicatesCheckBox->isChecked();
    runBoxes.applyTo(o.run);
    return o;
}

} // namespace qv::ui
