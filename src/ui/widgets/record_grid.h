// The main grid: rows are records; moving with the keyboard moves the highlight with the current
// record, so the selection that bulk commands act on is always the one the user sees.
#pragma once

#include <QTableView>

namespace qv::ui {

class RecordGrid : public QTableView {
    Q_OBJECT
  public:
    explicit RecordGrid(QWidget* parent = nullptr);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};

} // namespace qv::ui
