#include "ui/dialogs/find_dialog_box.h"

#include "ui/widgets/help.h"
#include "ui/widgets/window_placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv::ui {

TMyFindDialogBox::TMyFindDialogBox(const QStringList& systems, const QStringList& users,
                                   const QStringList& classes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TMyFindDialogBox");
    setWindowTitle("Find");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    auto list = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        return c;
    };
    AnyFieldEdit = edit("AnyFieldEdit");
    AnyFieldEdit->setToolTip(
        "Enter the text you are searching for, and Quorvane will look in all text fields for a match.");
    AnyFieldLabel = new QLabel("Any Field:", this);
    AnyFieldLabel->setObjectName("AnyFieldLabel");
    AnyFieldLabel->setBuddy(AnyFieldEdit);
    form->addRow(AnyFieldLabel, AnyFieldEdit);
    FindSystemComboBox = list("FindSystemComboBox", systems);
    FindTalkgroupEdit = edit("FindTalkgroupEdit");
    FindChannelNameEdit = edit("FindChannelNameEdit");
    FindUserComboBox = list("FindUserComboBox", users);
    FindClassComboBox = list("FindClassComboBox", classes);
    FindServiceEdit = edit("FindServiceEdit");
    FindNotesEdit = edit("FindNotesEdit");
    FindCustomTextEdit = edit("FindCustomTextEdit");
    form->addRow("System:", FindSystemComboBox);
    form->addRow("Talkgroup:", FindTalkgroupEdit);
    form->addRow("Channel Name:", FindChannelNameEdit);
    form->addRow("User:", FindUserComboBox);
    form->addRow("Class:", FindClassComboBox);
    form->addRow("Service:", FindServiceEdit);
    form->addRow("Notes:", FindNotesEdit);
    form->addRow("Custom Text:", FindCustomTextEdit);
    layout->addLayout(form);

    CaseCheckBox = new QCheckBox("Case Sensitive", this);
    CaseCheckBox->setObjectName("CaseCheckBox");
    layout->addWidget(CaseCheckBox);
    SearchHowRG = new QGroupBox("Search for Match", this);
    SearchHowRG->setObjectName("SearchHowRG");
    auto* how = new QVBoxLayout(SearchHowRG);
    AnywhereRadioButton = new QRadioButton("Anywhere in Field", SearchHowRG);
    AnywhereRadioButton->setObjectName("AnywhereRadioButton");
    FromBeginningRadioButton = new QRadioButton("From Beginning of Field", SearchHowRG);
    FromBeginningRadioButton->setObjectName("FromBeginningRadioButton");
    how->addWidget(AnywhereRadioButton);
    how->addWidget(FromBeginningRadioButton);
    AnywhereRadioButton->setChecked(true);
    layout->addWidget(SearchHowRG);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    ClearButton = button("ClearButton", "&Clear");
    buttons->addStretch();
    OKButton = button("OKButton", "OK");
    OKButton->setDefault(true);
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "Help");
    layout->addLayout(buttons);

    connect(AnywhereRadioButton, &QRadioButton::toggled, this, &TMyFindDialogBox::SearchHowRGClick);
    connect(ClearButton, &QPushButton::clicked, this, &TMyFindDialogBox::ClearButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1009); });
    SearchHowRGClick();
    AnyFieldEdit->setFocus();
}

void TMyFindDialogBox::SearchHowRGClick() {
    const bool anywhere = AnywhereRadioButton->isChecked();
    if (!anywhere) AnyFieldEdit->clear();
    AnyFieldEdit->setEnabled(anywhere);
    AnyFieldLabel->setEnabled(anywhere);
    CaseCheckBox->setEnabled(!anywhere);
}

void TMyFindDialogBox::ClearButtonClick() {
    for (QLineEdit* e : {AnyFieldEdit, FindTalkgroupEdit, FindChannelNameEdit, FindServiceEdit, FindNotesEdit,
                         FindCustomTextEdit})
        e->clear();
    for (QComboBox* c : {FindSystemComboBox, FindUserComboBox, FindClassComboBox})
        c->setEditText(QString());
    if (AnyFieldEdit->isEnabled())
        AnyFieldEdit->setFocus();
    else
        FindSystemComboBox->setFocus();
}

void TMyFindDialogBox::showEvent(QShowEvent* event) {
    SearchHowRGClick();
    if (!event->spontaneous()) centreOver(this, parentWidget());
    QDialog::showEvent(event);
    if (AnyFieldEdit->isEnabled()) AnyFieldEdit->setFocus();
}

void TMyFindDialogBox::setCriteria(const core::FindCriteria& c) {
    (c.fromBeginning ? FromBeginningRadioButton : AnywhereRadioButton)->setChecked(true);
    SearchHowRGClick();
    AnyFieldEdit->setText(c.anyField);
    FindSystemComboBox->setEditText(c.system);
    FindTalkgroupEdit->setText(c.talkgroup);
    FindChannelNameEdit->setText(c.channelName);
    FindUserComboBox->setEditText(c.user);
    FindClassComboBox->setEditText(c.cls);
    FindServiceEdit->setText(c.service);
    FindNotesEdit->setText(c.notes);
    FindCustomTextEdit->setText(c.customText);
    CaseCheckBox->setChecked(c.caseSensitive);
    AnyFieldEdit->selectAll();
}

core::FindCriteria TMyFindDialogBox::criteria() const {
    core::FindCriteria c;
    c.anyField = AnyFieldEdit->text();
    c.system = FindSystemComboBox->currentText();
    c.talkgroup = FindTalkgroupEdit->text();
    c.channelName = FindChannelNameEdit->text();
    c.user = FindUserComboBox->currentText();
    c.cls = FindClassComboBox->currentText();
    c.service = FindServiceEdit->text();
    c.notes = FindNotesEdit->text();
    c.customText = FindCustomTextEdit->text();
    c.caseSensitive = CaseCheckBox->isChecked();
    c.fromBeginning = FromBeginningRadioButton->isChecked();
    return c;
}

} // namespace qv::ui
