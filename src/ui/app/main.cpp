// Program start: the settings store, the splash window, the long-lived windows, the event loop.
#include "core/app_info.h"
#include "core/program_options.h"
#include "core/settings_store.h"
#include "ui/dialogs/gui_prompter.h"
#include "ui/dialogs/status_dialog.h"
#include "ui/main/main_form.h"
#include "ui/main/single_instance.h"
#include "ui/main/startup.h"
#include "ui/main/termination_watch.h"
#include "ui/widgets/accessibility.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvane");
    // No display name: the window system would append it to every title, which already names the program.
    // Every window names its controls for screen readers and opens its help page on F1.
    qv::ui::installWindowAccessibility(app);

    // "quorvane --message TEXT" hands a text to the running instance to show.
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && args[1] == "--message") return qv::ui::SingleInstance::sendText(args[2]) ? 0 : 1;

    // Before the instance channel exists, so that a stop request never leaves it behind.
    qv::ui::TerminationWatch::install();
    qv::ui::SingleInstance instance;
    if (!instance.tryBecomePrimary()) return 0;

    return qv::ui::runProgram(app, instance);
}
