// The program's own help window: the help pages in a browser with Back, Forward and Contents,
// which works on every desktop (no web browser needed).
#pragma once

#include <QDialog>

class QTextBrowser;

namespace qv::ui {

class THelpWindow : public QDialog {
    Q_OBJECT
  public:
    // Shows a topic in the help window: the program's one help window, or, while a modal window
    // is open (whose Help button was pressed), one of its own, which that modal window does not block.
    static THelpWindow* show(int topic);
    void showTopic(int topic);

    QTextBrowser* Browser;

  private:
    explicit THelpWindow(QWidget* parent);
};

} // namespace qv::ui
