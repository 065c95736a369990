// The text import window: the fields of the file's first line, dragged onto the position of each
// bank-file field, or constants for the fields that have them.
#pragma once

#include "channels/text_import.h"
#include "ui/exchange/import_run_boxes.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::ui {

class TCHImportForm : public QDialog {
    Q_OBJECT
  public:
    TCHImportForm(const QByteArray& firstLine, const QStringList& users, const QStringList& classes,
                  QWidget* parent = nullptr);

    QListWidget* AvailableFieldsListBox;
    std::array<QLineEdit*, channels::kImportFieldCount> Edit{}; // Edit1 .. Edit16
    QLineEdit* StartingChannelNumberEdit;
    QCheckBox *AutoChannelNumberCheckBox, *SkipHeaderCheckBox, *TrunkedCheckBox, *LockOutCheckBox,
        *DelayCheckBox, *RecordCheckBox, *BeepAlertCheckBox, *AttenuateCheckBox, *ImportCustomCheckBox;
    ImportRunBoxes runBoxes; // skip refused rows; update channels stored already
    QComboBox *ImportUserComboBox, *ImportClassComboBox;
    QPushButton *CloseButton, *CancelButton, *ClearAllButton, *HelpButton;

    channels::TextImportOptions options() const;
    void ClearAllButtonClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qv::ui
