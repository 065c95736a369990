// Panel1: the fields of the current talkgroup record, bound to the table's current record.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv::engine {
class Table;
}

namespace qv::ui {

class BoundList;

class RecordPanel : public QWidget {
    Q_OBJECT
  public:
    explicit RecordPanel(QWidget* parent = nullptr);

    void bind(engine::Table* table) { table_ = table; }
    // Shows the current record (or the edit buffer); no signals while filling.
    void load();
    // Shows the edit buffer in the fields the user has not typed into (defaults of a new record).
    void loadUntouched();
    // Writes the fields the user changed into the edit buffer. Returns the first error text.
    QString store();
    bool hasChanges() const { return !dirty_.empty(); }
    void clearChanges() { dirty_.clear(); }
    // The entries of the System, User or Class list; what the list shows stays.
    void setListItems(const std::string& field, const QStringList& items);
    // Moves the keyboard focus to a field by its name ("System", "Talkgroup", ...).
    void focusField(const QString& field);
    // Off while the file must not be written: the texts can still be read and copied.
    void setWritable(bool writable);
    // The label a user sees for a field ("Ch. Name" for CH_Name).
    static QString labelOf(const std::string& field);

    QComboBox* SystemDBComboBox;
    QLineEdit* TalkgroupDBEdit;
    QLineEdit* CHNameDBEdit;
    QComboBox* UserDBComboBox;
    QComboBox* ClassDBComboBox;
    QLineEdit* ServiceDBEdit;
    QPlainTextEdit* NotesDBMemo;
    QLineEdit* BankDBEdit;
    QLineEdit* ChannelDBEdit;
    QCheckBox* LockoutDBCheckBox;
    QLineEdit* DateDBEdit;
    QPushButton* TodayButton;
    QLineEdit* CustomTXTDBEdit;
    QLineEdit* CustomNumDBEdit;
    QCheckBox* CustomLogDBCheckBox;
    QCheckBox* BeepAlertDBCheckBox;
    // "Enter Color for *GRP.TXT Export" on Custom # (false) or Custom Text (true); the entry stays
    // disabled while unset.
    std::function<void(bool customText)> enterGrpColor;

  signals:
    // The user began changing the record: the owner puts the table into edit mode.
    void editingStarted();
    void openFileRequested();
    void todayRequested();
    // Enter and Escape in a field: post the record, or cancel what was typed.
    void postRequested();
    void cancelRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void touched(const char* field);
    QString text(const char* field) const;
    QString shown(const std::string& field) const; // the field's value as the panel shows it

    engine::Table* table_ = nullptr;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, bool> dirty_;
    std::map<std::string, BoundList*> lists_;
    bool loading_ = false;
    bool writable_ = true;
};

} // namespace qv::ui
