// The program's QApplication. An error that no window caught (a table that could not be written, a
// file that went away under it) ends the command that raised it with the default error box; it
// never travels up through the event loop, where it would end the program and lose the user's work.
#pragma once

#include <QApplication>
#include <functional>

namespace qv::ui {

class ProgramApplication : public QApplication {
  public:
    ProgramApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Shows the error's text; tests put a recorder in its place.
    static std::function<void(const QString& text)>& errorBox();
};

} // namespace qv::ui
