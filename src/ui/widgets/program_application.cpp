/*
 * Delivers events through a catch-all, so an exception thrown in a handler becomes a message and
 * the event loop goes on. notify turns the exception into text and passes it to the function that
 * errorBox holds.
 */
#include "ui/widgets/program_application.h"

#include "core/app_info.h"
#include "core/text_codec.h"
#include "engine/field.h"

#include <QMessageBox>
#include <exception>

namespace qv::ui {

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Returned by reference: assigning to the result replaces the handler for all later errors.
std::function<void(const QString&)>& ProgramApplication::errorBox() {
    static std::function<void(const QString&)> box = [](const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(core::kProgramTitle), text);
    };
    return box;
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const engine::EngineError& e) {
        text = core::fromTable(e.what()); // the engine's texts are in the tables' code page
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("The operation failed.");
    }
    // Called after the catch blocks, so the exception is already gone while the box runs its own
    // event loop.
    errorBox()(text);
    return false;
}

} // namespace qv::ui
