// Keeps a record grid's current row on the table's current record, and tells the window's own
// moves of the grid (while it refreshes) from the user's, so a refresh never reads as the user
// choosing another record. The main window, the Channel Manager and the reference windows use it.
#pragma once

#include <QItemSelectionModel>
#include <functional>

class QTableView;

namespace qv::ui {

class TableModel;

class GridCursor {
  public:
    // The grid it moves, once the window has made it. `select`: how the row is marked when the
    // window moves it (NoUpdate keeps a multi-row selection the user made).
    void attach(QTableView* grid, TableModel* model, QItemSelectionModel::SelectionFlags select);

    // Runs the window's refresh as its own move of the grid; a refresh that the refresh itself
    // sets off is skipped.
    void refresh(const std::function<void()>& work);
    bool refreshing() const { return refreshing_; }

    // Puts the grid's current cell on `row` in the column it was in, and scrolls to it; -1 leaves it.
    void showRow(int row);
    // The record the user moved the grid to; 0 during a refresh, or for a row that holds none.
    long movedTo() const;

    // A record that typing into an empty view starts: the keystroke keeps the field it was typed
    // into while the new record takes its defaults.
    void startTypedRecord(const std::function<void()>& append);
    bool startingTypedRecord() const { return typingInsert_; }

  private:
    QTableView* grid_ = nullptr;
    TableModel* model_ = nullptr;
    QItemSelectionModel::SelectionFlags select_ = QItemSelectionModel::NoUpdate;
    bool refreshing_ = false;
    bool typingInsert_ = false;
};

} // namespace qv::ui
