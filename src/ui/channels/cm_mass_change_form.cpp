/*
 * Collects one set of changes meant for the selected channel rows. Each change has a box that
 * switches it on beside the control that holds its value, and options() turns the pairs into a
 * structure where a change not switched on stays unset. Nothing is written to the table here;
 * applying the result is left to the caller. accept() can ask for confirmation before a deletion,
 * and the window's placement is restored on first showing and saved on destruction.
 */
#include "ui/channels/cm_mass_change_form.h"

#include "channels/channel_values.h"
#include "core/settings_store.h"
#include "ui/widgets/help.h"
#include "ui/widgets/window_placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace qv::ui {

TCMMassChangeForm::TCMMassChangeForm(long selected, const QStringList& users, const QStringList& classes,
                                     core::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("TCMMassChangeForm");
    setWindowTitle("Channel Manager Mass Change");
    auto* layout = new QVBoxLayout(this);
    SelectedChannelsLabel = new QLabel(QString::number(selected) + " channels selected", this);
    SelectedChannelsLabel->setObjectName("SelectedChannelsLabel");
    layout->addWidget(SelectedChannelsLabel);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one grid row, the switch in column 0 and its value control in column 1, and returns the
    // switch so it can be kept in a member. row is captured by reference, so the order of the
    // calls is the order on screen.
    auto change = [&](const char* name, const QString& text, QWidget* value) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        grid->addWidget(b, row, 0);
        if (value) grid->addWidget(value, row, 1);
        ++row;
        return b;
    };
    auto combo = [this](const char* name, const QStringList& items, bool editable, int maxLength = 0) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->addItems(items);
        // lineEdit() is null for a combo box that is not editable, so the length limit is set only
        // on editable ones.
        if (editable && maxLength) c->lineEdit()->setMaxLength(maxLength);
        return c;
    };
    auto edit = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        return e;
    };
    auto flag = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        return b;
    };
    // The value controls are made first, as change() needs them when it lays out the rows further
    // down. The last argument limits typed text, here to 20 characters.
    UserComboBox = combo("UserComboBox", users, true, 20);
    ClassComboBox = combo("ClassComboBox", classes, true, 20);
    ServiceEdit = edit("ServiceEdit", 44);
    ModeComboBox = combo("ModeComboBox", {"AM", "FM", "NFM", "WFM", "BNK", "PRI"}, true, 3);
    ToneComboBox = combo("ToneComboBox", channels::toneList(), false);
    AlphaTagEdit = edit("AlphaTagEdit", 16);
    LockOutCheckBox = flag("LockOutCheckBox", "Lockout");
    DelayCheckBox = flag("DelayCheckBox", "Delay");
    ChangeDelayAmountComboBox = combo("ChangeDelayAmountComboBox", channels::delayAmountList(), false);
    TrunkedCheckBox = flag("TrunkedCheckBox", "Trunked");
    AttenuateCheckBox = flag("AttenuateCheckBox", "Attenuate");
    RecordCheckBox = flag("RecordCheckBox", "Record");
    BeepAlertCheckBox = flag("BeepAlertCheckBox", "Beep Alert");
    // The zero step is listed in its shown form; options() passes the choice back through
    // stepSizeStored.
    StepSizeComboBox = combo(
        "StepSizeComboBox",
        {channels::stepSizeShown(".0000"), ".0050", ".0075", ".0100", ".0125", ".0250", ".0500", ".1000"},
        true, 15);
    CustomLogicCheckBox = flag("CustomLogicCheckBox", "Custom Logic");
    RenumberStartingAtSpinEdit = new QSpinBox(this);
    RenumberStartingAtSpinEdit->setObjectName("RenumberStartingAtSpinEdit");
    // QSpinBox stops at 99 by default; the full int range puts no limit of its own on the starting
    // number, negatives included.
    RenumberStartingAtSpinEdit->setRange(INT_MIN, INT_MAX);
    RenumberStartingAtSpinEdit->setValue(1);

    ChangeUserCheckBox = change("ChangeUserCheckBox", "User", UserComboBox);
    ChangeClassCheckBox = change("ChangeClassCheckBox", "Class", ClassComboBox);
    ChangeServiceCheckBox = change("ChangeServiceCheckBox", "Service", ServiceEdit);
    ChangeModeCheckBox = change("ChangeModeCheckBox", "Mode", ModeComboBox);
    ChangeToneCheckBox = change("ChangeToneCheckBox", "Tone", ToneComboBox);
    ChangeAlphaTagCheckBox = change("ChangeAlphaTagCheckBox", "Alpha Tag", AlphaTagEdit);
    // The value box beside it carries the name, so this one just says Change.
    ChangeLockoutCheckBox = change("ChangeLockoutCheckBox", "Change", LockOutCheckBox);
    ChangeDelayCheckBox = change("ChangeDelayCheckBox", "Change", DelayCheckBox);
    ChangeDelayAmountCheckBox =
        change("ChangeDelayAmountCheckBox", "Delay Amount", ChangeDelayAmountComboBox);
    ChangeTrunkedCheckBox = change("ChangeTrunkedCheckBox", "Change", TrunkedCheckBox);
    ChangeAttenuateCheckBox = change("ChangeAttenuateCheckBox", "Change", AttenuateCheckBox);
    ChangeRecordCheckBox = change("ChangeRecordCheckBox", "Change", RecordCheckBox);
    ChangeBeepAlertCheckBox = change("ChangeBeepAlertCheckBox", "Change", BeepAlertCheckBox);
    ChangeStepSizeCheckBox = change("ChangeStepSizeCheckBox", "Step Size", StepSizeComboBox);
    ChangeCustomLogicCheckBox = change("ChangeCustomLogicCheckBox", "Change", CustomLogicCheckBox);
    auto* renumber = new QWidget(this);
    auto* renumberRow = new QHBoxLayout(renumber);
    renumberRow->setContentsMargins(0, 0, 0, 0);
    renumberRow->addWidget(new QLabel("Renumber Selected Starting At:", renumber));
    // Adding the spin box to this row's layout reparents it from the dialog to renumber, so the
    // label and the box sit in one grid cell.
    renumberRow->addWidget(RenumberStartingAtSpinEdit);
    ChangeChannelCheckBox = change("ChangeChannelCheckBox", "Channel", renumber);
    ChangeChannelCheckBox->setToolTip(
        "You must sort by Channel Number to Renumber, and it's best to only renumber "
        "and not make other changes at the same time.");
    layout->addLayout(grid);

    DeleteChannelCheckBox = flag("DeleteChannelCheckBox", "Delete Channel");
    SortByCheckBox = flag("SortByCheckBox", "Sort by");
    SortByComboBox = combo("SortByComboBox", channels::sortOrderCaptions(), false);
    DescendingCheckBox = flag("DescendingCheckBox", "Descending");
    auto* sort = new QHBoxLayout;
    sort->addWidget(DeleteChannelCheckBox);
    sort->addSpacing(16);
    sort->addWidget(SortByCheckBox);
    sort->addWidget(SortByComboBox);
    sort->addWidget(DescendingCheckBox);
    sort->addStretch();
    layout->addLayout(sort);
    for (const char* note :
         {"Note: Changes are not applied to channels used for  Bank Labels or Priority Channels.",
          "If renumbering channels, make sure there are not existing channels in the range you are "
          "renumbering to.",
          "Hint: Use the Select Range button on the Upload tab to quickly select a range of channels based "
          "on the "
          "Upload Starting and Stopping At Channels."}) {
        auto* l = new QLabel(note, this);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    HelpButton = new QPushButton("Help", this);
    HelpButton->setObjectName("HelpButton");
    buttons->addStretch();
    for (QPushButton* b : {OKButton, CancelButton, HelpButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TCMMassChangeForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1021); });
    // Renumbering needs the rows in channel order, so switching it on also switches on the sort
    // and picks entry 5. That index rests on the order of channels::sortOrderCaptions(), so it
    // must follow if the list changes. Switching renumbering off leaves the sort as it is.
    connect(ChangeChannelCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;
        SortByCheckBox->setChecked(true);
        SortByComboBox->setCurrentIndex(5);
    });
}

void TCMMassChangeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Together with placed_ this limits the restore to the first real showing, so the window does
    // not jump back after the user has moved it.
    if (event->spontaneous() || placed_) return;
    placed_ = true;
    // expandedTo takes the larger of each dimension: a size hint of 500 x 400 gives 500 x 524.
    restorePlacement(this, settings_, "MassChangeView", QSize(456, 524).expandedTo(sizeHint()));
}

TCMMassChangeForm::~TCMMassChangeForm() {
    // A dialog that was never shown has no placement worth keeping and would overwrite the stored
    // one.
    if (placed_) savePlacement(this, settings_, "MassChangeView");
}

// With deletion ticked, confirmDelete is asked if one is set; if none is, the dialog closes as
// accepted. A refusal rejects the whole dialog, so the other changes ticked are dropped too.
void TCMMassChangeForm::accept() {
    if (DeleteChannelCheckBox->isChecked() && confirmDelete && !confirmDelete()) {
        reject();
        return;
    }
    QDialog::accept();
}

// An unset optional means the change was not asked for, which differs from a set but empty text:
// User ticked with nothing typed gives an empty string, not nullopt.
channels::ChannelMassChangeOptions TCMMassChangeForm::options() const {
    channels::ChannelMassChangeOptions o;
    auto text = [](QCheckBox* on, const QString& value) {
        return on->isChecked() ? std::optional<QString>(value) : std::nullopt;
    };
    // Keeps the switch and the value apart: Change ticked with Lockout unticked gives false, while
    // Change unticked gives nullopt whatever Lockout says.
    auto flag = [](QCheckBox* on, QCheckBox* value) {
        return on->isChecked() ? std::optional<bool>(value->isChecked()) : std::nullopt;
    };
    o.user = text(ChangeUserCheckBox, UserComboBox->currentText());
    o.cls = text(ChangeClassCheckBox, ClassComboBox->currentText());
    o.service = text(ChangeServiceCheckBox, ServiceEdit->text());
    o.mode = text(ChangeModeCheckBox, ModeComboBox->currentText());
    o.tone = text(ChangeToneCheckBox, ToneComboBox->currentText());
    o.alphaTag = text(ChangeAlphaTagCheckBox, AlphaTagEdit->text());
    o.delayAmount = text(ChangeDelayAmountCheckBox, ChangeDelayAmountComboBox->currentText());
    o.stepSize = text(ChangeStepSizeCheckBox, channels::stepSizeStored(StepSizeComboBox->currentText()));
    o.lockout = flag(ChangeLockoutCheckBox, LockOutCheckBox);
    o.delay = flag(ChangeDelayCheckBox, DelayCheckBox);
    o.trunked = flag(ChangeTrunkedCheckBox, TrunkedCheckBox);
    o.attenuate = flag(ChangeAttenuateCheckBox, AttenuateCheckBox);
    o.record = flag(ChangeRecordCheckBox, RecordCheckBox);
    o.beepAlert = flag(ChangeBeepAlertCheckBox, BeepAlertCheckBox);
    o.customLogic = flag(ChangeCustomLogicCheckBox, CustomLogicCheckBox);
    if (ChangeChannelCheckBox->isChecked()) o.renumberFrom = RenumberStartingAtSpinEdit->value();
    o.deleteRows = DeleteChannelCheckBox->isChecked();
    // The combo's index is handed on as the sort order. descending is copied whether or not a sort
    // is asked for.
    if (SortByCheckBox->isChecked()) o.sortOrder = SortByComboBox->currentIndex();
    o.descending = DescendingCheckBox->isChecked();
    return o;
}

} // namespace qv::ui
