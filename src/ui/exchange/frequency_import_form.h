// The "Import Frequencies" window: positions or defaults for the frequency fields, the range and
// duplicates to keep out. Created for each import.
#pragma once

#include "exchange/frequency_import.h"
#include "ui/exchange/import_run_boxes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::core {
class Prompter;
}

namespace qv::ui {

class FieldDrop;

class TFrequencyImportForm : public QDialog {
    Q_OBJECT
  public:
    TFrequencyImportForm(const exchange::FrequencyImportPreview& preview, core::Prompter& prompter,
                         QWidget* parent = nullptr);

    void FormShow(const QStringList& systems);
    // OK: checks the entries; the window stays open when one is wrong.
    void BitBtn1Click();
    exchange::FrequencyImportOptions options() const;

    QLineEdit* Edit[exchange::FrequencyFieldCount]; // Edit1 .. Edit6
    QComboBox* FSystemImportComboBox;
    QLineEdit* FCallSignImportDefaultEdit;
    QLineEdit* FLocationImportDefaultEdit;
    QLineEdit* MinEdit;
    QLineEdit* MaxEdit;
    QCheckBox* AvoidDuplicatesCheckBox;
    ImportRunBoxes runBoxes; // skip refused rows; update frequencies stored already
    QListWidget* AvailableFieldsListBox;
    QPushButton* BitBtn1;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

  private:
    exchange::FrequencyImportPreview preview_;
    core::Prompter& prompter_;
    FieldDrop* drop_;
};

} // namespace qv::ui
