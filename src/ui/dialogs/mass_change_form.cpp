#include "ui/dialogs/mass_change_form.h"

#include "tools/talkgroup_id.h"
#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

namespace qv::ui {

TMassChangeForm::TMassChangeForm(long count, const QStringList& systems, const QStringList& users,
                                 const QStringList& classes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TMassChangeForm");
    setWindowTitle("Mass Change");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto box = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        return b;
    };
    auto addRow = [&](const QString& caption, QCheckBox* change, QWidget* value) {
        if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(change, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
    };
    auto list = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->setEditText(QString());
        c->lineEdit()->setMaxLength(20);
        return c;
    };
    auto edit = [this](const char* name, int length) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(length);
        return e;
    };

    SystemCheckBox = box("SystemCheckBox", "Change");
    SystemComboBox = list("SystemComboBox", systems);
    addRow("System:", SystemCheckBox, SystemComboBox);
    UserCheckBox = box("UserCheckBox", "Change");
    UserComboBox = list("UserComboBox", users);
    addRow("User:", UserCheckBox, UserComboBox);
    ClassCheckBox = box("ClassCheckBox", "Change");
    ClassComboBox = list("ClassComboBox", classes);
    addRow("Class:", ClassCheckBox, ClassComboBox);
    ServiceCheckBox = box("ServiceCheckBox", "Change");
    ServiceEdit = edit("ServiceEdit", 44);
    addRow("Service:", ServiceCheckBox, ServiceEdit);
    NotesCheckBox = box("NotesCheckBox", "Change");
    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setObjectName("NotesMemo");
    NotesMemo->setFixedHeight(NotesMemo->fontMetrics().height() * 3 + 10);
    // A memo has no length limit of its own; the field holds 80 characters.
    connect(NotesMemo, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = NotesMemo->toPlainText();
        if (text.size() > 80) NotesMemo->setPlainText(text.left(80));
    });
    addRow("Notes:", NotesCheckBox, NotesMemo);
    BankCheckBox = box("BankCheckBox", "Change");
    BankEdit = edit("BankEdit", 4);
    addRow("Bank:", BankCheckBox, BankEdit);
    ChannelRenumberCheckBox = box("ChannelRenumberCheckBox", "Renumber Starting At:");
    ChannelRenumberCheckBox->setToolTip(
        "Use cautiously. Will renumber the channel starting at the value you enter. Typically, you probably "
        "shouldn't apply to more than 10 channels, since most TrunkTrackers only have 10 channels per scan "
        "list.");
    MassChangeChannelSpinEdit = new QSpinBox(this);
    MassChangeChannelSpinEdit->setObjectName("MassChangeChannelSpinEdit");
    MassChangeChannelSpinEdit->setRange(INT_MIN, INT_MAX);
    MassChangeChannelSpinEdit->setValue(1);
    addRow("Channel:", ChannelRenumberCheckBox, MassChangeChannelSpinEdit);
    LockOutChangeCheckBox = box("LockOutChangeCheckBox", "Change");
    LockOutCheckBox = box("LockOutCheckBox", "LockOut");
    addRow(QString(), LockOutChangeCheckBox, LockOutCheckBox);
    DateCheckBox = box("DateCheckBox", "Change");
    // Room for the four-digit year the record panel uses; two-digit years are taken when typed so.
    DateEdit = edit("DateEdit", 10);
    DateEdit->setPlaceholderText("mm/dd/yyyy");
    addRow("Date:", DateCheckBox, DateEdit);
    CustomTextCheckBox = box("CustomTextCheckBox", "Change");
    CustomTextEdit = edit("CustomTextEdit", 20);
    addRow("Custom Text:", CustomTextCheckBox, CustomTextEdit);
    CustomNumberCheckBox = box("CustomNumberCheckBox", "Change");
    CustomNumberEdit = edit("CustomNumberEdit", 9);
    addRow("Custom Number:", CustomNumberCheckBox, CustomNumberEdit);
    CustomChangeCheckBox = box("CustomChangeCheckBox", "Change");
    CustomCheckBox = box("CustomCheckBox", "Custom Check");
    addRow(QString(), CustomChangeCheckBox, CustomCheckBox);
    ChangeTalkgroupCheckBox = box("ChangeTalkgroupCheckBox", "Change");
    ConvertTalkGroupComboBox = new QComboBox(this);
    ConvertTalkGroupComboBox->setObjectName("ConvertTalkGroupComboBox");
    for (const char* caption : tools::talkgroupConversionCaptions())
        ConvertTalkGroupComboBox->addItem(caption);
    ConvertTalkGroupComboBox->setCurrentIndex(-1);
    addRow("Talkgroup:", ChangeTalkgroupCheckBox, ConvertTalkGroupComboBox);
    ChangeBeepAlertCheckBox = box("ChangeBeepAlertCheckBox", "Change");
    BeepAlertCheckBox = box("BeepAlertCheckBox", "Beep Alert");
    addRow("Beep Alert", ChangeBeepAlertCheckBox, BeepAlertCheckBox);
    layout->addLayout(grid);

    auto* countRow = new QHBoxLayout;
    CountLabel = new QLabel(QString::number(count), this);
    CountLabel->setObjectName("CountLabel");
    QFont big = CountLabel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() * 2);
    CountLabel->setFont(big);
    countRow->addWidget(CountLabel);
    auto* countText = new QLabel(count == 1 ? "Record will be changed." : "Records will be changed.", this);
    countText->setObjectName("CountTextLabel");
    countRow->addWidget(countText);
    countRow->addStretch();
    layout->addLayout(countRow);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    OKButton = button("OKButton", "OK");
    OKButton->setDefault(true);
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "Help");
    buttons->addStretch();
    ClearButton = button("ClearButton", "&Clear");
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1008); });
    connect(ClearButton, &QPushButton::clicked, this, &TMassChangeForm::ClearButtonClick);
}

void TMassChangeForm::ClearButtonClick() {
    MassChangeChannelSpinEdit->setValue(1);
    for (QCheckBox* b : findChildren<QCheckBox*>())
        b->setChecked(false);
    for (QComboBox* c : {SystemComboBox, UserComboBox, ClassComboBox})
        c->setEditText(QString());
    for (QLineEdit* e : {ServiceEdit, BankEdit, DateEdit, CustomTextEdit, CustomNumberEdit})
        e->clear();
    NotesMemo->clear();
}

core::MassChangeOptions TMassChangeForm::options() const {
    core::MassChangeOptions o;
    auto text = [](QCheckBox* on, const QString& value) {
        return on->isChecked() ? std::optional(value) : std::nullopt;
    };
    auto state = [](QCheckBox* on, QCheckBox* value) {
        return on->isChecked() ? std::optional(value->isChecked()) : std::nullopt;
    };
    o.system = text(SystemCheckBox, SystemComboBox->currentText());
    o.user = text(UserCheckBox, UserComboBox->currentText());
    o.cls = text(ClassCheckBox, ClassComboBox->currentText());
    o.service = text(ServiceCheckBox, ServiceEdit->text());
    o.notes = text(NotesCheckBox, NotesMemo->toPlainText());
    o.bank = text(BankCheckBox, BankEdit->text());
    if (ChannelRenumberCheckBox->isChecked()) o.renumberFrom = MassChangeChannelSpinEdit->value();
    o.lockout = state(LockOutChangeCheckBox, LockOutCheckBox);
    o.date = text(DateCheckBox, DateEdit->text());
    o.customText = text(CustomTextCheckBox, CustomTextEdit->text());
    o.customNumber = text(CustomNumberCheckBox, CustomNumberEdit->text());
    o.customLog = state(CustomChangeCheckBox, CustomCheckBox);
    if (ChangeTalkgroupCheckBox->isChecked())
        o.talkgroupConversion = ConvertTalkGroupComboBox->currentIndex();
    o.beepAlert = state(ChangeBeepAlertCheckBox, BeepAlertCheckBox);
    return o;
}

} // namespace qv::ui
