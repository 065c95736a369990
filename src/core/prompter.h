// Every message box, Yes/No question, status-dialog line, status-bar text, busy cursor, progress
// step and cancel test of the program's flows goes through this seam: the GUI shows dialogs, tests
// script the answers, the command-line tool prints. Code outside src/ui reaches the user only here
// (the layers test holds it to that for the event loop).
#pragma once

#include <QString>

namespace qv::core {

class Prompter {
  public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompter() = default;

    // A message box with an OK button; caption empty means the program title.
    virtual void message(const QString& text, Icon icon = Icon::None, const QString& caption = {},
                         const QString& detail = {}) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString& text, const QString& caption = {}) = 0;

    // The status dialog: two centred lines, a progress bar, and Cancel feeding the cancel flag.
    // Showing it clears the cancel flag; hiding it empties the second line.
    virtual void showStatus(const QString& line1 = {}, bool cancellable = true) = 0;
    virtual void setStatusLine1(const QString& text) = 0;
    virtual void setStatusLine2(const QString& text) = 0;
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void hideStatus() = 0;

    // Lets pending window events run, so Cancel can be pressed during a long loop.
    virtual void processEvents() = 0;
    virtual bool cancelRequested() const = 0;
    virtual void setCancelRequested(bool cancelled) = 0;

    virtual void beep() = 0;

    // The hourglass cursor while work keeps the user waiting; every on is matched by one off.
    virtual void setBusy(bool on) { (void)on; }
    // Panel 1 of the main window's status bar; empty clears it.
    virtual void setStatusText(const QString& text) { (void)text; }
};

} // namespace qv::core
