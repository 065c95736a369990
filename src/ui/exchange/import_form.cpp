/*
 * Collects the settings for a talkgroup import: for each field a position in the file, for some a
 * value to use without one, and how the file is to be read. The form is kept between imports, so
 * its methods update it instead of building it anew. For each file showFields comes first, then
 * applyOptions if a preset fits, then FormShow, and options() is read after the window is
 * accepted. The preset has no widget; it lives in preset_ between applyOptions and options().
 */
#include "ui/exchange/import_form.h"

#include "ui/exchange/field_drop.h"
#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// Indexed like Edit and the positions in the options; reordering the captions alone would put
// wrong labels on the boxes.
const char* const kCaptions[exchange::ImportFieldCount] = {
    "System", "Talkgroup", "Channel Name", "User", "Class",       "Service",  "Notes",
    "Bank",   "Channel",   "Lock Out",     "Date", "Custom Text", "Custom #", "Custom Check"};
}

TImportForm::TImportForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TImportForm");
    setWindowTitle("Import");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Fields in Text File", this));
    AvailableFieldsListBox = new QListWidget(this);
    AvailableFieldsListBox->setObjectName("AvailableFieldsListBox");
    AvailableFieldsListBox->setMinimumWidth(130);
    left->addWidget(AvailableFieldsListBox);
    left->addWidget(new QLabel("Drag a field onto a box,\nor type its position.", this));
    layout->addLayout(left);
    drop_ = new FieldDrop(AvailableFieldsListBox, this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("<b>Field</b>", this), 0, 0);
    grid->addWidget(new QLabel("<b>Position</b>", this), 0, 1);
    grid->addWidget(new QLabel("<b>Value when no position</b>", this), 0, 2);
    for (int i = 0; i < exchange::ImportFieldCount; ++i) {
        Edit[i] = new QLineEdit(this);
        Edit[i]->setObjectName(QString("Edit%1").arg(i + 1));
        // Two characters are enough for positions 1 to 99; a dropped list row goes through the
        // same limit.
        Edit[i]->setMaxLength(2);
        Edit[i]->setFixedWidth(40);
        drop_->attach(Edit[i]);
        auto* label = new QLabel(QString(kCaptions[i]) + ":", this);
        label->setBuddy(Edit[i]);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(Edit[i], i + 1, 1);
    }
    // Editable, so that a name not yet in the lists can be typed.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setMinimumWidth(160);
        return c;
    };
    ImportSystemComboBox = combo("ImportSystemComboBox");
    ImportUserComboBox = combo("ImportUserComboBox");
    ImportClassComboBox = combo("ImportClassComboBox");
    ImportCustomCheckBox = new QCheckBox("Custom Check", this);
    ImportCustomCheckBox->setObjectName("ImportCustomCheckBox");
    // Field f sits in grid row f + 1, below the headings. Fields without a widget in the third
    // column can only be filled from the file.
    grid->addWidget(ImportSystemComboBox, exchange::ISystem + 1, 2);
    grid->addWidget(ImportUserComboBox, exchange::IUser + 1, 2);
    grid->addWidget(ImportClassComboBox, exchange::IClass + 1, 2);
    grid->addWidget(ImportCustomCheckBox, exchange::ICustomLog + 1, 2);
    convertFromHexCheckBox = new QCheckBox("Covert from Hex", this);
    convertFromHexCheckBox->setObjectName("convertFromHexCheckBox");
    // Shares the Talkgroup row but is no fallback value: it is passed on as fromHex.
    grid->addWidget(convertFromHexCheckBox, exchange::ITalkgroup + 1, 2);
    SkipHeaderCheckBox = new QCheckBox("Skip Header", this);
    SkipHeaderCheckBox->setObjectName("SkipHeaderCheckBox");
    grid->addWidget(SkipHeaderCheckBox, exchange::ImportFieldCount + 1, 0, 1, 3);
    EncodingComboBox = new QComboBox(this);
    EncodingComboBox->setObjectName("EncodingComboBox");
    // options() tells the encodings apart by index, 1 for UTF-8 and 2 for Windows-1252, so the
    // order of these items must match it.
    EncodingComboBox->addItems({"Found in the file", "UTF-8", "Windows-1252"});
    auto* encodingLabel = new QLabel("&Encoding:", this);
    encodingLabel->setBuddy(EncodingComboBox);
    grid->addWidget(encodingLabel, exchange::ImportFieldCount + 2, 0);
    grid->addWidget(EncodingComboBox, exchange::ImportFieldCount + 2, 1, 1, 2);
    runBoxes = makeImportRunBoxes(this);
    grid->addWidget(runBoxes.keepGoing, exchange::ImportFieldCount + 3, 0, 1, 3);
    grid->addWidget(runBoxes.update, exchange::ImportFieldCount + 4, 0, 1, 3);
    // The activated signal comes only from a choice by the user, not from a change made in code.
    // The callback is set just while an import has the window open, hence the test.
    connect(EncodingComboBox, &QComboBox::activated, this, [this] {
        if (encodingChanged) encodingChanged(options().run.encoding);
    });
    layout->addLayout(grid);

    auto* buttons = new QVBoxLayout;
    CloseButton = new QPushButton("&Import", this); // it runs the import, so it says so
    CloseButton->setObjectName("CloseButton");
    CloseButton->setToolTip("Import the file with these settings");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    BitBtn4 = new QPushButton("&Clear All", this);
    BitBtn4->setObjectName("BitBtn4");
    HelpButton = new QPushButton("&Help", this);
    HelpButton->setObjectName("HelpButton");
    for (QPushButton* b : {CloseButton, CancelButton, BitBtn4, HelpButton})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Accepts without checking the entries; what they contain is passed on as typed.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1007); });
}

// Refills the three name lists and keeps what was typed. clear() empties the edit text, and adding
// items then makes the first one current; without the saved text, a typed "Metro" would turn into
// the first name of the new list.
void TImportForm::FormShow(const QStringList& systems, const QStringList& users, const QStringList& classes) {
    const std::pair<QComboBox*, const QStringList*> lists[] = {
        {ImportSystemComboBox, &systems}, {ImportUserComboBox, &users}, {ImportClassComboBox, &classes}};
    for (auto [combo, entries] : lists) {
        const QString typed = combo->currentText();
        combo->clear();
        combo->addItems(*entries);
        combo->setEditText(typed);
    }
}

void TImportForm::showFields(const exchange::ImportPreview& preview) {
    // The form is reused, so a preset applied for an earlier file must not carry over. This is
    // also why applyOptions has to come after this call. The position boxes are left alone and
    // keep their earlier entries.
    preset_ = exchange::TalkgroupPreset::None;
    AvailableFieldsListBox->clear();
    AvailableFieldsListBox->addItems(preview.items);
    AvailableFieldsListBox->setEnabled(preview.listEnabled);
}

// Empties the positions and the fallback values. The settings for reading the file, such as hex,
// header and encoding, stay as they are.
void TImportForm::BitBtn4Click() {
    for (QLineEdit* e : Edit)
        e->clear();
    for (QComboBox* c : {ImportSystemComboBox, ImportUserComboBox, ImportClassComboBox})
        c->setEditText("");
    ImportCustomCheckBox->setChecked(false);
}

// Reads the widgets as they stand, and also serves the encoding callback and the preset step
// before the window is accepted. Positions are trimmed, so a box with only spaces gives an empty
// position.
exchange::TalkgroupImportOptions TImportForm::options() const {
    exchange::TalkgroupImportOptions o;
    for (int i = 0; i < exchange::ImportFieldCount; ++i)
        o.positions[size_t(i)] = Edit[i]->text().trimmed();
    o.system = ImportSystemComboBox->currentText();
    o.user = ImportUserComboBox->currentText();
    o.cls = ImportClassComboBox->currentText();
    o.customCheck = ImportCustomCheckBox->isChecked();
    o.fromHex = convertFromHexCheckBox->isChecked();
    o.preset = preset_;
    o.skipHeader = SkipHeaderCheckBox->isChecked();
    // Index 0, and also -1 for no choice, falls through to Detect.
    o.run.encoding = EncodingComboBox->currentIndex() == 1   ? exchange::TextEncoding::Utf8
                     : EncodingComboBox->currentIndex() == 2 ? exchange::TextEncoding::Cp1252
                                                             : exchange::TextEncoding::Detect;
    // The run boxes write into the same o.run that already holds the encoding.
    runBoxes.applyTo(o.run);
    return o;
}

// Not the full reverse of options(): only the positions, the hex box and the preset are written.
// Names, the custom check, the header box and the encoding keep what the user set, so applying a
// preset does not wipe them.
void TImportForm::applyOptions(const exchange::TalkgroupImportOptions& o) {
    for (int i = 0; i < exchange::ImportFieldCount; ++i)
        Edit[i]->setText(o.positions[size_t(i)]);
    convertFromHexCheckBox->setChecked(o.fromHex);
    // Kept so that the next options() call hands the preset on to the import.
    preset_ = o.preset;
}

} // namespace qv::ui
