// The mass change window: one row per field, each with its "Change" box, and the record count.
#pragma once

#include "core/mass_change.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace qv::ui {

class TMassChangeForm : public QDialog {
    Q_OBJECT
  public:
    // The lists are the main window's filter lists without their "***ALL***".
    TMassChangeForm(long count, const QStringList& systems, const QStringList& users,
                    const QStringList& classes, QWidget* parent = nullptr);

    QCheckBox* SystemCheckBox;
    QComboBox* SystemComboBox;
    QCheckBox* UserCheckBox;
    QComboBox* UserComboBox;
    QCheckBox* ClassCheckBox;
    QComboBox* ClassComboBox;
    QCheckBox* ServiceCheckBox;
    QLineEdit* ServiceEdit;
    QCheckBox* NotesCheckBox;
    QPlainTextEdit* NotesMemo;
    QCheckBox* BankCheckBox;
    QLineEdit* BankEdit;
    QCheckBox* ChannelRenumberCheckBox;
    QSpinBox* MassChangeChannelSpinEdit;
    QCheckBox* LockOutChangeCheckBox;
    QCheckBox* LockOutCheckBox;
    QCheckBox* DateCheckBox;
    QLineEdit* DateEdit;
    QCheckBox* CustomTextCheckBox;
    QLineEdit* CustomTextEdit;
    QCheckBox* CustomNumberCheckBox;
    QLineEdit* CustomNumberEdit;
    QCheckBox* CustomChangeCheckBox;
    QCheckBox* CustomCheckBox;
    QCheckBox* ChangeTalkgroupCheckBox;
    QComboBox* ConvertTalkGroupComboBox;
    QCheckBox* ChangeBeepAlertCheckBox;
    QCheckBox* BeepAlertCheckBox;
    QLabel* CountLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;
    QPushButton* ClearButton;

    // What the rows ask for; a row whose box is off is left out.
    core::MassChangeOptions options() const;
    void ClearButtonClick();
};

} // namespace qv::ui
