// The find window: one criterion per text field, or any field at once.
#pragma once

#include "core/find_records.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv::ui {

class TMyFindDialogBox : public QDialog {
    Q_OBJECT
  public:
    // The three lists are the main window's filter lists, "***ALL***" first.
    TMyFindDialogBox(const QStringList& systems, const QStringList& users, const QStringList& classes,
                     QWidget* parent = nullptr);

    QLabel* AnyFieldLabel;
    QLineEdit* AnyFieldEdit;
    QComboBox* FindSystemComboBox;
    QLineEdit* FindTalkgroupEdit;
    QLineEdit* FindChannelNameEdit;
    QComboBox* FindUserComboBox;
    QComboBox* FindClassComboBox;
    QLineEdit* FindServiceEdit;
    QLineEdit* FindNotesEdit;
    QLineEdit* FindCustomTextEdit;
    QCheckBox* CaseCheckBox;
    QGroupBox* SearchHowRG;
    QRadioButton* AnywhereRadioButton;
    QRadioButton* FromBeginningRadioButton;
    QPushButton* ClearButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

    core::FindCriteria criteria() const;
    // Fills the window with an earlier search, so Find opens with the last one ready to change.
    void setCriteria(const core::FindCriteria& criteria);

    void ClearButtonClick();
    // "Anywhere in Field": any field on, case off; "From Beginning of Field": the reverse.
    void SearchHowRGClick();

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace qv::ui
