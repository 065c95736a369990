/*
 * Turns the shared find window into one for channels by relabelling and hiding its fields, then
 * reads the entries out as channel criteria. A search goes by "Any Field" or by named fields: a
 * value put in one of the channel fields empties and disables "Any Field", and channelCriteria
 * passes a disabled one on as empty.
 */
#include "ui/channels/cm_find_dialog_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qv::ui {

TMyCMFindDialogBox::TMyCMFindDialogBox(const QStringList& users, const QStringList& classes, QWidget* parent)
    : TMyFindDialogBox({}, users, classes, parent) {
    setObjectName("TMyCMFindDialogBox");
    // No widget is made: the new names point at the base window's edits, whose form labels are
    // changed below.
    FindFrequencyEdit = FindTalkgroupEdit;
    FindFrequencyEdit->setObjectName("FindFrequencyEdit");
    FindAlphaTagEdit = FindChannelNameEdit;
    FindAlphaTagEdit->setObjectName("FindAlphaTagEdit");
    if (auto* form = findChild<QFormLayout*>()) {
        for (QWidget* unused :
             std::initializer_list<QWidget*>{FindSystemComboBox, FindNotesEdit, FindCustomTextEdit})
            form->setRowVisible(unused, false);
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(FindFrequencyEdit))) l->setText("Frequency:");
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(FindAlphaTagEdit))) l->setText("AlphaTag:");
    }
    HelpButton->hide();
    // Alt+C is Clear's.
    CaseCheckBox->setText("Case &Sensitive");
    // Connected after the base constructor has finished, so whatever it puts in the fields does
    // not count as a typed criterion.
    for (QLineEdit* e : {FindFrequencyEdit, FindAlphaTagEdit, FindServiceEdit})
        connect(e, &QLineEdit::textChanged, this, &TMyCMFindDialogBox::criterionChanged);
    for (QComboBox* c : {FindUserComboBox, FindClassComboBox})
        connect(c, &QComboBox::currentTextChanged, this, &TMyCMFindDialogBox::criterionChanged);
}

void TMyCMFindDialogBox::criterionChanged(const QString& text) {
    // Empty text and the ***ALL*** entry set no limit, so they leave "Any Field" as it is.
    if (text.isEmpty() || text == "***ALL***") return;
    AnyFieldEdit->clear();
    AnyFieldEdit->setEnabled(false);
    AnyFieldLabel->setEnabled(false);
}

channels::ChannelFindCriteria TMyCMFindDialogBox::channelCriteria() const {
    channels::ChannelFindCriteria c;
    c.anyField = AnyFieldEdit->isEnabled() ? AnyFieldEdit->text() : QString();
    c.frequency = FindFrequencyEdit->text();
    c.alphaTag = FindAlphaTagEdit->text();
    c.user = FindUserComboBox->currentText();
    c.cls = FindClassComboBox->currentText();
    c.service = FindServiceEdit->text();
    c.caseSensitive = CaseCheckBox->isChecked();
    c.fromBeginning = FromBeginningRadioButton->isChecked();
    return c;
}

} // namespace qv::ui
