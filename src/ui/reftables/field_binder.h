// Edit controls bound to fields of a table's current record: loaded from the record (or the edit
// buffer), and every change the user makes goes straight into the record, in edit mode.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace qv::engine {
class Table;
}

namespace qv::ui {

class BoundList;

class FieldBinder : public QObject {
    Q_OBJECT
  public:
    explicit FieldBinder(engine::Table& table, QObject* parent = nullptr);

    // Text field; numeric fields accept only number text, character fields at most their width.
    void bind(QLineEdit* edit, const char* field, bool upperCase = false);
    // Editable list: its text; pick-only list: the entry equal to the value, ignoring case. Only
    // what the user types or picks is written.
    void bind(QComboBox* combo, const char* field);
    // The list control of a bound combo box, through which its entries are filled.
    BoundList* list(QComboBox* combo) const;
    // Logical field: "True"/"False".
    void bind(QCheckBox* box, const char* field);

    // Shows the current record in every control but `except` (the one the user is typing in).
    void load(QWidget* except = nullptr);
    // The control bound to `field` (names compared without regard to case), or null.
    QWidget* controlOf(const std::string& field) const;

  signals:
    // The user changed a control and the record took it (now in edit or insert mode).
    void edited();
    // Typing into an empty table started a new record, whose insert rules may have set fields.
    void recordStarted(QWidget* typedInto);
    void editFailed(const QString& message);

  private:
    struct Binding {
        QWidget* widget;
        std::string field;
    };
    void write(QWidget* widget, const std::string& field, const QString& text);
    void markInvalid(QWidget* widget, bool invalid);

    engine::Table& table_;
    std::vector<Binding> bindings_;
    std::vector<BoundList*> lists_;
};

} // namespace qv::ui
