// The talkgroup "Import" window: which position of a delimited line feeds each field, or which
// fixed value it takes. Created once; its entries stay for the next import of the program's run.
#pragma once

#include "exchange/talkgroup_import.h"
#include "ui/exchange/import_run_boxes.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::ui {

class FieldDrop;

class TImportForm : public QDialog {
    Q_OBJECT
  public:
    explicit TImportForm(QWidget* parent = nullptr);

    // Fills the three fixed-value lists (entries without "***ALL***").
    void FormShow(const QStringList& systems, const QStringList& users, const QStringList& classes);
    // The first line's fields.
    void showFields(const exchange::ImportPreview& preview);
    void BitBtn4Click(); // "&Clear All"
    exchange::TalkgroupImportOptions options() const;
    void applyOptions(const exchange::TalkgroupImportOptions& options);

    QLineEdit* Edit[exchange::ImportFieldCount]; // Edit1 .. Edit14
    QListWidget* AvailableFieldsListBox;
    QComboBox* ImportSystemComboBox;
    QComboBox* ImportUserComboBox;
    QComboBox* ImportClassComboBox;
    QCheckBox* ImportCustomCheckBox;
    QCheckBox* convertFromHexCheckBox;
    QCheckBox* SkipHeaderCheckBox;
    QComboBox* EncodingComboBox; // found in the file, or named by the user
    ImportRunBoxes runBoxes;     // skip refused rows; update rows stored already
    // The user named another encoding: the field list is read again with it.
    std::function<void(exchange::TextEncoding)> encodingChanged;
    QPushButton* CloseButton;
    QPushButton* CancelButton;
    QPushButton* BitBtn4;
    QPushButton* HelpButton;

  private:
    FieldDrop* drop_;
    exchange::TalkgroupPreset preset_ = exchange::TalkgroupPreset::None;
};

} // namespace qv::ui
