// The custom sort window: the fields to sort on, in order.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace qv::core {
class CustomSort;
}

namespace qv::ui {

class TCustomIndexForm : public QDialog {
    Q_OBJECT
  public:
    TCustomIndexForm(core::CustomSort& sort, QWidget* parent = nullptr);

    QListWidget* ListBox1; // "Fields:"
    QListWidget* ListBox2; // "Sort on:"
    QPushButton* UseButton;
    QPushButton* DontUseButton;
    QPushButton* MoveUpButton;
    QPushButton* MoveDownButton;
    QPushButton* ClearButton;
    QPushButton* SaveButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

    QStringList entries() const;

    void UseButtonClick();
    void DontUseButtonClick();
    void moveSelected(int step); // "&Move Up" -1, "Move Do&wn" +1

  private:
    core::CustomSort& sort_;
};

} // namespace qv::ui
