// The record navigator of a table: first, prior, next, last, insert, delete, edit, post, cancel,
// refresh. It only emits; the window that owns the table does the work and then calls sync().
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>

namespace qv::engine {
class Table;
}

namespace qv::ui {

class DBNavigator : public QWidget {
    Q_OBJECT
  public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit DBNavigator(QWidget* parent = nullptr);
    QToolButton* button(Button b) const { return buttons_[size_t(b)]; }
    // Enables the buttons for the table's state (open, at Bof/Eof, editing).
    void sync(const engine::Table* table);
    // A table that must not be written keeps only the moving buttons and Refresh.
    void setWritable(bool writable) { writable_ = writable; }

  signals:
    void clicked(qv::ui::DBNavigator::Button button);

  private:
    std::array<QToolButton*, ButtonCount> buttons_{};
    bool writable_ = true;
};

} // namespace qv::ui
