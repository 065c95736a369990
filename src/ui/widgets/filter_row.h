// The filter row of the main window: "System:", "User:" and "Class:" lists whose texts become the
// table's filter, with the context menu of the custom filter.
#pragma once

#include "core/filter_row.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QToolButton;

namespace qv::ui {

class FilterRow : public QWidget {
    Q_OBJECT
  public:
    explicit FilterRow(QWidget* parent = nullptr);

    core::FilterRowTexts texts() const;
    QString expression() const { return core::filterRowExpression(texts()); }
    // "***ALL***" in all three lists, without a change signal.
    void clear();
    // New entries for one list ("***ALL***" first, then `entries`), keeping what is typed.
    static void fill(QComboBox* list, const QStringList& entries);
    // The entries of a list from position `from` on (1 leaves out "***ALL***").
    static QStringList entries(const QComboBox* list, int from);
    // Whether the custom filter items of the context menu can be used.
    void setCustomFilterAvailable(bool available) { customFilterAvailable_ = available; }

    QComboBox* SystemFilterComboBox;
    QComboBox* UserFilterComboBox;
    QComboBox* ClassFilterComboBox;
    QToolButton* ApplyFilter; // "&Filter Options": kept, hidden

  signals:
    void changed(); // every keystroke or pick in any of the lists
    void clearRequested();
    void editCustomFilterRequested();
    void useDefaultCustomFilterRequested();

  private:
    QComboBox* addList(const char* name, const char* labelName, const QString& caption);
    bool customFilterAvailable_ = false;
};

} // namespace qv::ui
