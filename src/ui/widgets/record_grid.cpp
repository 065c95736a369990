#include "ui/widgets/record_grid.h"

#include <QKeyEvent>

namespace qv::ui {

RecordGrid::RecordGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QItemSelectionModel::SelectionFlags RecordGrid::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // Ctrl with a movement key (Ctrl+Home, Ctrl+End, Ctrl+Up...) would move only the current row in
    // an extended selection, leaving the highlight on records that are no longer current. Only
    // Shift extends a selection from the keyboard; Ctrl+click still picks rows one by one.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ShiftModifier)) {
            switch (key->key()) {
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
            default:
                break;
            }
        }
    }
    return QTableView::selectionCommand(index, event);
}

} // namespace qv::ui
