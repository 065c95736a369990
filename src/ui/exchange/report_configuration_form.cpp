/*
 * Shows the settings of the HTML report in a dialog and writes them back on OK. The constructor
 * builds the controls and ends with FormShow, which loads them from the settings. From then on
 * edits live in the controls, the font family in fontFace_ and the colours in a "color" property
 * on the panel and its labels. Clicks on those reach the colour pickers through eventFilter, as a
 * plain label has no clicked signal. BitBtn2Click gathers the values, saves them to the store and
 * closes the window, while Cancel leaves both settings and store as they were.
 */
#include "ui/exchange/report_configuration_form.h"

#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Section of the store that FormShow reads and BitBtn2Click writes, with the colour's index as the
// key.
const char* const kCustomColors = "Custom Colors";
// Widest column in pixels. It limits dragging and also clamps the widths FormShow loads, so the
// two cannot disagree.
constexpr int kMaxSectionWidth = 800;

// The position in this list is the heading number kept in the settings, 0 for Normal and 1 to 6
// for the levels, so the order must not change.
QStringList headingItems() {
    return {"Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6"};
}

// A bar of column sizers: one section per column of a report table.
QHeaderView* sizers(const char* name, const QStringList& captions, QWidget* parent) {
    // The header stands alone without a table, so its model needs column labels but no rows. A
    // view does not own its model, hence the parent given here.
    auto* model = new QStandardItemModel(0, int(captions.size()), parent);
    model->setHorizontalHeaderLabels(captions);
    auto* header = new QHeaderView(Qt::Horizontal, parent);
    // The sections are the page's column widths in pixels, often narrower than a caption (Channel
    // Name is 75 at first): a smaller type, captions read from their start, and the whole on hover.
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setTextElideMode(Qt::ElideRight);
    QFont small = header->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    header->setFont(small);
    for (int i = 0; i < captions.size(); ++i)
        model->horizontalHeaderItem(i)->setToolTip(captions[i]);
    header->setObjectName(name);
    header->setModel(model);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMaximumSectionSize(kMaxSectionWidth);
    // The same lower limit as the clamp in FormShow.
    header->setMinimumSectionSize(10);
    // A stretched last section would report the space left in the window instead of the width the
    // user chose.
    header->setStretchLastSection(false);
    // Comes after the font and the model are set, since the size hint depends on both.
    header->setFixedHeight(header->sizeHint().height() + 4);
    return header;
}

} // namespace

// Reads the text as one hexadecimal number and splits it by shifts: "FF8000" gives red 255, green
// 128, blue 0. Empty text, or text that is not hexadecimal such as "#FF8000", gives black.
QColor TReportConfigurationForm::colorFromText(const QString& t) {
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    return ok ? QColor(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)) : QColor(Qt::black);
}

// The inverse of colorFromText. Each channel is padded to two digits, so 0, 10, 255 becomes
// "000AFF"; without the padding it would be "0AFF", which reads back as a different colour. Any
// alpha value is dropped.
QString TReportConfigurationForm::textFromColor(const QColor& c) {
    return QString("%1%2%3")
        .arg(c.red(), 2, 16, QChar('0'))
        .arg(c.green(), 2, 16, QChar('0'))
        .arg(c.blue(), 2, 16, QChar('0'))
        .toUpper();
}

// Keeps references to `settings` and `store`, so both must outlive the window.
TReportConfigurationForm::TReportConfigurationForm(exchange::ReportSettings& settings,
                                                   core::SettingsStore& store, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store) {
    setObjectName("TReportConfigurationForm");
    setWindowTitle("HTML Settings");
    auto* layout = new QVBoxLayout(this);

    auto* titles = new QGridLayout;
    // `edit` and `combo` are references to the member pointers, so a call creates the two controls
    // and also sets the members that the other methods use.
    auto makeTitle = [&](int row, const char* caption, QLineEdit*& edit, const char* editName,
                         QComboBox*& combo, const char* comboName) {
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        combo = new QComboBox(this);
        combo->setObjectName(comboName);
        combo->addItems(headingItems());
        titles->addWidget(new QLabel(caption, this), row, 0);
        titles->addWidget(edit, row, 1);
        titles->addWidget(combo, row, 2);
    };
    makeTitle(0, "Title:", ReportTitleEdit, "ReportTitleEdit", ReportTitleHeadingCombobox,
              "ReportTitleHeadingCombobox");
    makeTitle(1, "Title 2:", ReportTitle2Edit, "ReportTitle2Edit", ReportTitleHeadingCombobox2,
              "ReportTitleHeadingCombobox2");
    titles->setColumnStretch(1, 1);
    // Replaces the edit's standard right-click menu with the one built below.
    ReportTitle2Edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ReportTitle2Edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName("Title2PopupMenu");
        menu.addAction("Send updates to...", this, [this] { SendUpdatesClick(); });
        // exec blocks until the menu closes, so a menu on the stack lives long enough. The
        // position arrives in the edit's own coordinates and has to be mapped to the screen.
        menu.exec(ReportTitle2Edit->mapToGlobal(at));
    });
    layout->addLayout(titles);

    auto* look = new QHBoxLayout;
    BitBtn1 = new QPushButton("&Font...", this);
    BitBtn1->setObjectName("BitBtn1");
    Panel5 = new QLabel(this);
    Panel5->setObjectName("Panel5");
    Panel5->setFrameShape(QFrame::Panel);
    Panel5->setFrameShadow(QFrame::Raised);
    // Without this the label would not paint the Window colour that setPanelColor puts in its
    // palette.
    Panel5->setAutoFillBackground(true);
    Panel5->setMinimumSize(300, 100);
    Panel5->setCursor(Qt::PointingHandCursor);
    auto* panelLayout = new QVBoxLayout(Panel5);
    Label6 = new QLabel("Background Color", Panel5);
    Label6->setObjectName("Label6");
    TextColorLabel = new QLabel("Text Color", Panel5);
    TextColorLabel->setObjectName("TextColorLabel");
    LinkColorLabel = new QLabel("Link Color", Panel5);
    LinkColorLabel->setObjectName("LinkColorLabel");
    VisitedLinkColorLabel = new QLabel("Visited Link Color", Panel5);
    VisitedLinkColorLabel->setObjectName("VisitedLinkColorLabel");
    // With the filter on each label, eventFilter can tell which one was clicked; the panel gets it
    // too, for clicks beside the labels.
    for (QLabel* l : {Label6, TextColorLabel, LinkColorLabel, VisitedLinkColorLabel}) {
        panelLayout->addWidget(l);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    Panel5->installEventFilter(this);
    look->addWidget(BitBtn1, 0, Qt::AlignTop);
    look->addWidget(Panel5, 1);
    layout->addLayout(look);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        return c;
    };
    auto* blocks = new QGridLayout;
    // The doubled ampersand shows as a single one; alone it would mark a shortcut key.
    IncludeDateCheckbox = check("IncludeDateCheckbox", "Include Date && Time");
    IncludeSystemInformationCheckbox =
        check("IncludeSystemInformationCheckbox", "Include System Information");
    IncludeTableOfContentsCheckbox = check("IncludeTableOfContentsCheckbox", "Include Table of Contents");
    IncludeFrequenciesCheckbox = check("IncludeFrequenciesCheckbox", "Include Frequency Information");
    blocks->addWidget(IncludeDateCheckbox, 0, 0);
    blocks->addWidget(IncludeSystemInformationCheckbox, 0, 1);
    blocks->addWidget(IncludeTableOfContentsCheckbox, 1, 0);
    blocks->addWidget(IncludeFrequenciesCheckbox, 1, 1);
    layout->addLayout(blocks);

    layout->addWidget(new QLabel("Frequency table column widths (drag the dividers):", this));
    // FormShow and BitBtn2Click address these five sections as 0 to 4, in step with
    // frequencyWidths, and those of HeaderControl2 with talkgroupWidths. Adding or moving a
    // caption means changing the loops and the stored widths as well.
    HeaderControl1 = sizers("HeaderControl1", {"Ch. #", "Frequency", "Callsign", "Location", "Notes"}, this);
    layout->addWidget(HeaderControl1);
    layout->addWidget(new QLabel("Talkgroup table column widths:", this));
    HeaderControl2 =
        sizers("HeaderControl2", {"Talkgroup ID", "Channel Name", "User", "Class", "Service"}, this);
    layout->addWidget(HeaderControl2);
    IncludeNotesCheckbox = check("IncludeNotesCheckbox", "Include Notes");
    layout->addWidget(IncludeNotesCheckbox);

    auto* extras = new QGroupBox("Extra columns", this);
    auto* extrasLayout = new QVBoxLayout(extras);
    // The sections follow the same order as the check boxes below, because extraWidths and
    // includeExtra share one index.
    HeaderControl3 =
        sizers("HeaderControl3", {"Text", "Number", "CK", "Bank", "Channel", "LO", "Date"}, extras);
    extrasLayout->addWidget(HeaderControl3);
    auto* extraChecks = new QGridLayout;
    // Both arrays are indexed up to ExtraCount. A further extra column needs an entry in each of
    // them and a section in HeaderControl3, or the loops run past the end.
    static const char* const names[] = {"IncludeCustomTextCheckBox",  "IncludeCustomNumberCheckBox",
                                        "IncludeCustomCheckCheckBox", "IncludeBankCheckBox",
                                        "IncludeChannelCheckBox",     "IncludeLockoutCheckBox",
                                        "IncludeDateFieldCheckBox"};
    static const char* const captions[] = {"Custom Text", "Custom Number", "Custom Check", "Bank",
                                           "Channel",     "Lock Out",      "Date"};
    for (int i = 0; i < exchange::ReportSettings::ExtraCount; ++i) {
        IncludeExtra[i] = new QCheckBox(captions[i], extras);
        IncludeExtra[i]->setObjectName(names[i]);
        extraChecks->addWidget(IncludeExtra[i], 0, i);
    }
    auto edit = [extras](const char* name) {
        auto* e = new QLineEdit(extras);
        e->setObjectName(name);
        e->setMaxLength(10);
        e->setMaximumWidth(80);
        return e;
    };
    CustomCheckedEdit = edit("CustomCheckedEdit");
    CustomUncheckedEdit = edit("CustomUncheckedEdit");
    LockoutCheckedEdit = edit("LockoutCheckedEdit");
    LockoutUncheckedEdit = edit("LockoutUncheckedEdit");
    CustomCheckedEdit->setToolTip("Shown for a checked Custom Check (5 characters are kept)");
    CustomUncheckedEdit->setToolTip("Shown for a clear Custom Check (5 characters are kept)");
    LockoutCheckedEdit->setToolTip("Shown for a locked-out talkgroup (5 characters are kept)");
    LockoutUncheckedEdit->setToolTip("Shown for a talkgroup that is not locked out (5 characters are kept)");
    // The column constant doubles as the grid column, so the texts for checked and clear stand
    // right under their own check box.
    extraChecks->addWidget(CustomCheckedEdit, 1, exchange::ReportSettings::CustomCheck);
    extraChecks->addWidget(CustomUncheckedEdit, 2, exchange::ReportSettings::CustomCheck);
    extraChecks->addWidget(LockoutCheckedEdit, 1, exchange::ReportSettings::Lockout);
    extraChecks->addWidget(LockoutUncheckedEdit, 2, exchange::ReportSettings::Lockout);
    extrasLayout->addLayout(extraChecks);
    layout->addWidget(extras);
    IncludeColumnHeadersCheckbox =
        check("IncludeColumnHeadersCheckbox", "Include Column Headers after First");
    layout->addWidget(IncludeColumnHeadersCheckbox);

    // Stays hidden: it holds the custom colours between the choice of a background colour and OK.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->hide();

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton("OK", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton("Cancel", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn4 = new QPushButton("&Help", this);
    BitBtn4->setObjectName("BitBtn4");
    buttons->addStretch();
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // OK goes through BitBtn2Click, which writes the settings before it accepts; Cancel goes
    // straight to reject and writes nothing.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, [] { showHelpTopic(1011); });

    // Has to come last, as it fills the controls created above.
    FormShow();
}

// Loads the controls from settings_, so calling it again discards edits that were not confirmed
// with OK.
void TReportConfigurationForm::FormShow() {
    const auto& s = settings_;
    // The colour dialog offers the custom colours saved before; they are saved again only after a
    // background colour has been confirmed.
    for (int key = 0, slot = 0; key < 16; ++key) {
        // `key` counts stored entries and `slot` the valid ones, so a missing or unreadable entry
        // leaves no gap: with colours under 0 and 2 and nothing under 1, slots 0 and 1 are filled.
        const QString v = store_.ReadString(kCustomColors, QString::number(key), "");
        if (!v.isEmpty() && QColor(v).isValid()) QColorDialog::setCustomColor(slot++, QColor(v));
    }
    // An empty list makes BitBtn2Click leave the saved custom colours alone.
    ListBox1->clear();
    IncludeDateCheckbox->setChecked(s.includeDate);
    IncludeSystemInformationCheckbox->setChecked(s.includeSystemInformation);
    IncludeTableOfContentsCheckbox->setChecked(s.includeTableOfContents);
    IncludeFrequenciesCheckbox->setChecked(s.includeFrequencies);
    IncludeColumnHeadersCheckbox->setChecked(s.includeColumnHeaders);
    IncludeNotesCheckbox->setChecked(s.includeNotes);
    for (int i = 0; i < exchange::ReportSettings::ExtraCount; ++i)
        IncludeExtra[i]->setChecked(s.includeExtra[i]);
    ReportTitleEdit->setText(s.title1);
    ReportTitle2Edit->setText(s.title2);
    // A stored heading outside 0 to 6 falls back to Normal. Passed on as it is, it would leave the
    // box with no selection, and OK would then store -1.
    ReportTitleHeadingCombobox->setCurrentIndex(s.heading1 >= 0 && s.heading1 <= 6 ? s.heading1 : 0);
    ReportTitleHeadingCombobox2->setCurrentIndex(s.heading2 >= 0 && s.heading2 <= 6 ? s.heading2 : 0);
    setFontFace(s.fontFace);
    setPanelColor(colorFromText(s.backgroundColor));
    setTextColor(TextColorLabel, colorFromText(s.textColor));
    setTextColor(LinkColorLabel, colorFromText(s.linkColor));
    setTextColor(VisitedLinkColorLabel, colorFromText(s.visitedLinkColor));
    CustomCheckedEdit->setText(s.customChecked);
    CustomUncheckedEdit->setText(s.customUnchecked);
    LockoutCheckedEdit->setText(s.lockoutChecked);
    LockoutUncheckedEdit->setText(s.lockoutUnchecked);
    for (int i = 0; i < 5; ++i) {
        // The clamp keeps a stored width within what the sizers allow: 0 becomes 10 and 2000
        // becomes 800. A column of width 0 would have no visible divider to drag.
        HeaderControl1->resizeSection(i, std::clamp(s.frequencyWidths[size_t(i)], 10, kMaxSectionWidth));
        HeaderControl2->resizeSection(i, std::clamp(s.talkgroupWidths[size_t(i)], 10, kMaxSectionWidth));
    }
    for (int i = 0; i < exchange::ReportSettings::ExtraCount; ++i)
        HeaderControl3->resizeSection(i, std::clamp(s.extraWidths[size_t(i)], 10, kMaxSectionWidth));
}

// Sets fontFace_, the value OK stores, and previews it on the panel and its labels. An empty
// family is remembered too but leaves the preview fonts as they are.
void TReportConfigurationForm::setFontFace(const QString& family) {
    fontFace_ = family;
    for (QWidget* w : std::initializer_list<QWidget*>{Panel5, Label6, TextColorLabel, LinkColorLabel,
                                                      VisitedLinkColorLabel}) {
        // Starting from the widget's present font changes the family and keeps size and style.
        QFont f = w->font();
        if (!family.isEmpty()) f.setFamily(family);
        w->setFont(f);
    }
}

// The palette paints the colour, while the "color" property is what Panel5Click and BitBtn2Click
// read back. Setting one without the other would save a colour different from the one on screen.
void TReportConfigurationForm::setPanelColor(const QColor& c) {
    QPalette p = Panel5->palette();
    p.setColor(QPalette::Window, c);
    Panel5->setPalette(p);
    Panel5->setProperty("color", c);
}

// The counterpart of setPanelColor for the text of a label; labelColor reads the property back.
void TReportConfigurationForm::setTextColor(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
    label->setProperty("color", c);
}

// Gives an invalid colour for a label that setTextColor has not yet handled; FormShow handles all
// three within the constructor.
QColor TReportConfigurationForm::labelColor(QLabel* label) const {
    return label->property("color").value<QColor>();
}

// Qt's dialog reports Cancel as an invalid colour. It becomes nullopt here, so callers have one
// test for both the dialog and the chooseColor hook.
std::optional<QColor> TReportConfigurationForm::pickColor(const QColor& initial) {
    if (chooseColor) return chooseColor(initial);
    const QColor c = QColorDialog::getColor(initial, this, "Color", QColorDialog::DontUseNativeDialog);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

// Turns a left-button release on the panel or a label into the matching click method. Returning
// true ends the event there, so a click on a label is not handled a second time as a click on the
// panel behind it.
bool TReportConfigurationForm::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, because the cast to QMouseEvent is valid only for mouse events.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Label6 is the caption for the background, so it acts like the panel itself.
        if (watched == Panel5 || watched == Label6)
            Panel5Click();
        else if (watched == TextColorLabel)
            TextColorLabelClick();
        else if (watched == LinkColorLabel)
            LinkColorLabelClick();
        else if (watched == VisitedLinkColorLabel)
            VisitedLinkColorLabelClick();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes only the family from the chosen font; a size or style picked in the dialog is dropped. On
// Cancel `family` stays empty and the present font remains.
void TReportConfigurationForm::BitBtn1Click() {
    std::optional<QString> family;
    if (chooseFont) {
        family = chooseFont(fontFace_);
    } else {
        bool ok = false;
        QFont initial = font();
        if (!fontFace_.isEmpty()) initial.setFamily(fontFace_);
        const QFont f = QFontDialog::getFont(&ok, initial, this, "Font", QFontDialog::DontUseNativeDialog);
        if (ok) family = f.family();
    }
    if (family) setFontFace(*family);
}

void TReportConfigurationForm::Panel5Click() {
    const auto c = pickColor(Panel5->property("color").value<QColor>());
    if (!c) return;
    setPanelColor(*c);
    // Takes a fresh copy of the dialog's custom colours, as names like "#ff8000"; the row in the
    // list becomes the key in the store. After Cancel the method has already returned, so a copy
    // from an earlier choice is kept.
    ListBox1->clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        ListBox1->addItem(QColorDialog::customColor(i).name());
}

// The condition tests whether a colour was chosen, not which one, so black is taken like any
// other. The two methods below work the same way.
void TReportConfigurationForm::TextColorLabelClick() {
    if (const auto c = pickColor(labelColor(TextColorLabel))) setTextColor(TextColorLabel, *c);
}
void TReportConfigurationForm::LinkColorLabelClick() {
    if (const auto c = pickColor(labelColor(LinkColorLabel))) setTextColor(LinkColorLabel, *c);
}
void TReportConfigurationForm::VisitedLinkColorLabelClick() {
    if (const auto c = pickColor(labelColor(VisitedLinkColorLabel))) setTextColor(VisitedLinkColorLabel, *c);
}

// Replaces the whole second title, including anything typed before, with HTML for a mail link. As
// with typing, nothing is stored until OK.
void TReportConfigurationForm::SendUpdatesClick() {
    ReportTitle2Edit->setText("Send updates to: <A HREF=\"mailto:you@example.com\">Your Name</A>");
}

// Mirrors FormShow field by field. A new setting needs a line in both: without the one here its
// edits are lost, and without the one there OK overwrites it with the control's initial state.
void TReportConfigurationForm::BitBtn2Click() {
    auto& s = settings_;
    s.title1 = ReportTitleEdit->text();
    s.title2 = ReportTitle2Edit->text();
    s.heading1 = ReportTitleHeadingCombobox->currentIndex();
    s.heading2 = ReportTitleHeadingCombobox2->currentIndex();
    s.fontFace = fontFace_;
    s.includeDate = IncludeDateCheckbox->isChecked();
    s.includeSystemInformation = IncludeSystemInformationCheckbox->isChecked();
    s.includeTableOfContents = IncludeTableOfContentsCheckbox->isChecked();
    s.includeFrequencies = IncludeFrequenciesCheckbox->isChecked();
    s.includeColumnHeaders = IncludeColumnHeadersCheckbox->isChecked();
    s.includeNotes = IncludeNotesCheckbox->isChecked();
    for (int i = 0; i < exchange::ReportSettings::ExtraCount; ++i)
        s.includeExtra[i] = IncludeExtra[i]->isChecked();
    // The colours come from the "color" properties, in the RRGGBB form that colorFromText reads at
    // the next FormShow.
    s.textColor = textFromColor(labelColor(TextColorLabel));
    s.backgroundColor = textFromColor(Panel5->property("color").value<QColor>());
    s.linkColor = textFromColor(labelColor(LinkColorLabel));
    s.visitedLinkColor = textFromColor(labelColor(VisitedLinkColorLabel));
    // The edits accept ten characters but five are stored, so "Checked" is kept as "Check".
    s.customChecked = CustomCheckedEdit->text().left(5);
    s.customUnchecked = CustomUncheckedEdit->text().left(5);
    s.lockoutChecked = LockoutCheckedEdit->text().left(5);
    s.lockoutUnchecked = LockoutUncheckedEdit->text().left(5);
    for (int i = 0; i < 5; ++i) {
        // No clamp is needed here, since the sizers' own limits hold dragged widths between 10 and
        // 800.
        s.frequencyWidths[size_t(i)] = HeaderControl1->sectionSize(i);
        s.talkgroupWidths[size_t(i)] = HeaderControl2->sectionSize(i);
    }
    for (int i = 0; i < exchange::ReportSettings::ExtraCount; ++i)
        s.extraWidths[size_t(i)] = HeaderControl3->sectionSize(i);
    s.save(store_);
    // Runs zero times unless Panel5Click filled the list, so the stored custom colours then stay
    // as they are.
    for (int i = 0; i < ListBox1->count(); ++i)
        store_.WriteString(kCustomColors, QString::number(i), ListBox1->item(i)->text());
    accept();
}

} // namespace qv::ui
