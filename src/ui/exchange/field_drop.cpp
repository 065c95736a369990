/*
 * Lets a row of the field list be dragged onto a line edit, with one event filter serving every
 * attached box and the watched object telling which box is meant.
 */
#include "ui/exchange/field_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>

namespace qv::ui {

FieldDrop::FieldDrop(QListWidget* list, QObject* parent) : QObject(parent), list_(list) {
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
}

void FieldDrop::attach(QLineEdit* box) {
    box->setAcceptDrops(true);
    box->installEventFilter(this);
}

void FieldDrop::Edit1DragDrop(QLineEdit* box, int row) {
    // Row 0 gives "1"; a negative row, meaning no current item, leaves the box as it was.
    if (row >= 0) box->setText(QString::number(row + 1));
}

bool FieldDrop::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves both.
        auto* e = static_cast<QDropEvent*>(event);
        // Only items of the field list; text dragged from elsewhere is not a position.
        if (e->source() == list_)
            e->acceptProposedAction();
        else
            e->ignore();
        // Returning true keeps QLineEdit's own text drop from running.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->source() != list_) return true;
        Edit1DragDrop(box, list_->currentRow());
        e->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

} // namespace qv::ui
