/*
 * Collects the settings of a text import: which column of the text feeds each channel field, and
 * which constants apply. The constructor lists the columns of the first line and lays out one row
 * per import field, with an edit for the column position and, for some fields, a widget for a
 * constant. Positions are typed or dropped from the list, and eventFilter() turns a drop into a
 * number. Nothing is imported here: options() reads the widgets into a TextImportOptions when the
 * caller asks for it.
 */
#include "ui/channels/ch_import_form.h"

#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// Indexed by import field, as are Edit and the constants table in the constructor. The three
// orders must agree, or a caption will stand beside another field's position.
const char* const kCaptions[channels::kImportFieldCount] = {
    "Channel:",  "Frequency:", "Mode:",  "Tone:",      "Trunked:", "User:",       "Class:",     "Service:",
    "AlphaTag:", "Lock Out:",  "Delay:", "Step Size:", "Record:",  "Beep Alert:", "Attenuate:", "Custom:"};
} // namespace

TCHImportForm::TCHImportForm(const QByteArray& firstLine, const QStringList& users,
                             const QStringList& classes, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TCHImportForm");
    setWindowTitle("Conventional Channel Import");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Fields in Text File", this));
    AvailableFieldsListBox = new QListWidget(this);
    AvailableFieldsListBox->setObjectName("AvailableFieldsListBox");
    AvailableFieldsListBox->addItems(channels::headerFieldEntries(firstLine));
    AvailableFieldsListBox->setDragEnabled(true);
    // Without a comma the line offers no columns to choose from, so the list is shown disabled and
    // nothing can be dragged from it.
    AvailableFieldsListBox->setEnabled(firstLine.contains(','));
    left->addWidget(AvailableFieldsListBox);
    layout->addLayout(left);

    auto* grid = new QGridLayout;
    auto box = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        return b;
    };
    AutoChannelNumberCheckBox = box("AutoChannelNumberCheckBox", "Auto Number Starting at:");
    StartingChannelNumberEdit = new QLineEdit(this);
    StartingChannelNumberEdit->setObjectName("StartingChannelNumberEdit");
    // Up to four digits, so 9999 is the highest start. Empty passes too, and options() reads it as
    // 1.
    StartingChannelNumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"(^\d{0,4}$)"), this));
    TrunkedCheckBox = box("TrunkedCheckBox", "Trunked");
    LockOutCheckBox = box("LockOutCheckBox", "Locked Out");
    DelayCheckBox = box("DelayCheckBox", "Delay");
    RecordCheckBox = box("RecordCheckBox", "Record");
    BeepAlertCheckBox = box("BeepAlertCheckBox", "Beep Alert");
    AttenuateCheckBox = box("AttenuateCheckBox", "Attenuate");
    ImportCustomCheckBox = box("ImportCustomCheckBox", "Custom Check");
    SkipHeaderCheckBox = box("SkipHeaderCheckBox", "Skip Header");
    ImportUserComboBox = new QComboBox(this);
    ImportUserComboBox->setObjectName("ImportUserComboBox");
    ImportUserComboBox->setEditable(true);
    ImportUserComboBox->addItems(users);
    // Adding items to an empty combo box makes the first one current. Without this reset the first
    // user would go into options() as a constant nobody chose; the class box below is reset for
    // the same reason.
    ImportUserComboBox->setEditText({});
    ImportClassComboBox = new QComboBox(this);
    ImportClassComboBox->setObjectName("ImportClassComboBox");
    ImportClassComboBox->setEditable(true);
    ImportClassComboBox->addItems(classes);
    ImportClassComboBox->setEditText({});
    // One slot per import field; nullptr marks a field that has no constant. The first slot is
    // empty although its row has widgets: the auto-number box and its start edit need two columns
    // and are placed after the loop.
    QWidget* constants[channels::kImportFieldCount] = {nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       TrunkedCheckBox,
                                                       ImportUserComboBox,
                                                       ImportClassComboBox,
                                                       nullptr,
                                                       nullptr,
                                                       LockOutCheckBox,
                                                       DelayCheckBox,
                                                       nullptr,
                                                       RecordCheckBox,
                                                       BeepAlertCheckBox,
                                                       AttenuateCheckBox,
                                                       ImportCustomCheckBox};
    for (int i = 0; i < channels::kImportFieldCount; ++i) {
        auto* e = new QLineEdit(this);
        // Object names count from 1 while the array counts from 0, so Edit[0] is named Edit1.
        e->setObjectName(QString("Edit%1").arg(i + 1));
        e->setMaxLength(2);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("000") + 16);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(R"(^\d{0,2}$)"), e));
        e->setAcceptDrops(true);
        // A line edit accepts any dropped text by itself; the filter sees the drag events first
        // and replaces that behaviour.
        e->installEventFilter(this);
        Edit[size_t(i)] = e;
        grid->addWidget(new QLabel(kCaptions[i], this), i, 0);
        grid->addWidget(e, i, 1);
        if (constants[i]) grid->addWidget(constants[i], i, 2);
    }
    grid->addWidget(AutoChannelNumberCheckBox, 0, 2);
    grid->addWidget(StartingChannelNumberEdit, 0, 3);
    // Fields fill rows 0 to kImportFieldCount - 1, so with 16 fields this box lands on row 16 and
    // the run boxes on 17 and 18.
    grid->addWidget(SkipHeaderCheckBox, channels::kImportFieldCount, 0, 1, 3);
    runBoxes = makeImportRunBoxes(this);
    grid->addWidget(runBoxes.keepGoing, channels::kImportFieldCount + 1, 0, 1, 4);
    grid->addWidget(runBoxes.update, channels::kImportFieldCount + 2, 0, 1, 4);
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // A push button in a dialog is auto-default otherwise, and Enter in one of the edits would
        // then press one, perhaps starting the import halfway through the setup.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    ClearAllButton = button("ClearAllButton", "&Clear All");
    buttons->addStretch();
    CloseButton = button("CloseButton", "&Import"); // runs the import, so it says so
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "Help");
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ClearAllButton, &QPushButton::clicked, this, &TCHImportForm::ClearAllButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1016); });
    // options() does not report the tick itself. What reaches the import is the emptied Channel
    // position, read as 0, together with the starting number.
    connect(AutoChannelNumberCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on) Edit[channels::ImportChannel]->clear();
    });
}

// Handles drags over the position edits. Returning true ends the event here, so the edit's own
// handler never inserts the dragged text.
bool TCHImportForm::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QDialog::eventFilter(watched, event);
    // Only entries dragged from the field list are taken, as their position.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (e->source() == AvailableFieldsListBox)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->source() == AvailableFieldsListBox && AvailableFieldsListBox->currentRow() >= 0) {
            // Positions count from 1: dropping the list's first entry, row 0, writes "1". That
            // leaves 0 free for an empty edit.
            edit->setText(QString::number(AvailableFieldsListBox->currentRow() + 1));
            e->acceptProposedAction();
        }
        // A drop from elsewhere is swallowed too, leaving the edit as it was.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Resets positions, starting number and constants. Skip Header and the run boxes keep their state,
// as they are about the run and not about a field.
void TCHImportForm::ClearAllButtonClick() {
    for (QLineEdit* e : Edit)
        e->clear();
    StartingChannelNumberEdit->clear();
    for (QCheckBox* b : {AutoChannelNumberCheckBox, TrunkedCheckBox, LockOutCheckBox, DelayCheckBox,
                         RecordCheckBox, BeepAlertCheckBox, ImportCustomCheckBox, AttenuateCheckBox})
        b->setChecked(false);
    ImportUserComboBox->setEditText({});
    ImportClassComboBox->setEditText({});
}

channels::TextImportOptions TCHImportForm::options() const {
    channels::TextImportOptions o;
    // toInt() gives 0 for an empty edit, so 0 stands for a field with no column.
    for (int i = 0; i < channels::kImportFieldCount; ++i)
        o.positions[size_t(i)] = Edit[size_t(i)]->text().toInt();
    o.skipHeader = SkipHeaderCheckBox->isChecked();
    // Only an empty edit falls back to 1; a typed 0 is passed on as 0.
    o.startingNumber =
        StartingChannelNumberEdit->text().isEmpty() ? 1 : StartingChannelNumberEdit->text().toInt();
    o.user = ImportUserComboBox->currentText();
    o.cls = ImportClassComboBox->currentText();
    o.trunked = TrunkedCheckBox->isChecked();
    o.lockout = LockOutCheckBox->isChecked();
    o.delay = DelayCheckBox->isChecked();
    o.record = RecordCheckBox->isChecked();
    o.beepAlert = BeepAlertCheckBox->isChecked();
    o.attenuate = AttenuateCheckBox->isChecked();
    o.customLogic = ImportCustomCheckBox->isChecked();
    runBoxes.applyTo(o.run);
    return o;
}

} // namespace qv::ui
