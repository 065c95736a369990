/*
 * Moves a grid to the table's current row and reads back the row the user chose, with flags
 * marking the window's own work. attach() must come before showRow() and movedTo(), which use its
 * pointers unchecked.
 */
#include "ui/widgets/grid_cursor.h"

#include "ui/widgets/table_model.h"

#include <QTableView>

#include <algorithm>

namespace qv::ui {

namespace {
// Sets a flag for as long as it lives, also when the work throws.
class Raised {
  public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

  private:
    bool& flag_;
};
} // namespace

void GridCursor::attach(QTableView* grid, TableModel* model, QItemSelectionModel::SelectionFlags select) {
    grid_ = grid;
    model_ = model;
    select_ = select;
}

void GridCursor::refresh(const std::function<void()>& work) {
    // Setting the current row can signal the window to refresh again; the nested call ends here.
    if (refreshing_) return;
    Raised during(refreshing_);
    work();
}

void GridCursor::showRow(int row) {
    if (row < 0) return;
    const QModelIndex current = grid_->currentIndex();
    // Already on the row: selection and scroll position stay untouched.
    if (current.row() == row) return;
    // Without a current cell column() is -1, which becomes column 0.
    const QModelIndex target = model_->index(row, std::max(0, current.column()));
    grid_->selectionModel()->setCurrentIndex(target, select_);
    grid_->scrollTo(target);
}

long GridCursor::movedTo() const {
    if (refreshing_) return 0;
    return model_->recnoAt(grid_->currentIndex().row());
}

void GridCursor::startTypedRecord(const std::function<void()>& append) {
    Raised during(typingInsert_);
    append();
}

} // namespace qv::ui
