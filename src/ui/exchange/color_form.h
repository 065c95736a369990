// The "*GRP.TXT Export Colors" window: the 32 colour names of trunker group files, one to pick.
#pragma once

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

namespace qv::ui {

class TColorForm : public QDialog {
    Q_OBJECT
  public:
    explicit TColorForm(QWidget* parent = nullptr);
    // The selected colour number, or -1 with nothing selected.
    int chosenColor() const;

    QListWidget* ColorListBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;
};

// Shows the window modally; the colour number 0..31, or -1 when cancelled or nothing was chosen.
// `run` shows the window (exec by default); tests pick and answer through it.
int ChooseGrpColor(QWidget* parent, const std::function<int(QDialog&)>& run = {});

} // namespace qv::ui
