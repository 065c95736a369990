// Position boxes of the import windows: dragging an item of the field list onto a box puts the
// item's position (its row plus 1) into the box.
#pragma once

#include <QObject>

class QLineEdit;
class QListWidget;

namespace qv::ui {

class FieldDrop : public QObject {
  public:
    FieldDrop(QListWidget* list, QObject* parent);
    // `box` accepts drags that come from the list (Edit1DragOver) and takes the dragged item's
    // position when one is dropped on it (Edit1DragDrop).
    void attach(QLineEdit* box);
    // What a drop of `row` onto `box` does.
    static void Edit1DragDrop(QLineEdit* box, int row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget* list_;
};

} // namespace qv::ui
