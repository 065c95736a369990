/*
 * Opens the Channel Manager and search ranges windows when their menu commands run. Each window is
 * built on the stack and shown with exec(), so it lives for one showing only. The lambda run
 * serves both the menu command, which gives it an empty file name, and the caller, who gets it
 * back to open a given file. The hooks hold main, settings, prompter and link by reference, so
 * those objects must outlive them and the returned function.
 */
#include "ui/channels/channel_windows.h"

#include "ui/channels/channel_manager_form.h"
#include "ui/channels/search_form.h"
#include "ui/main/main_form.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"

#include <QLabel>

namespace qv::ui {

std::function<void(const QString&)> hookChannelWindows(TMainForm& main, core::SettingsStore& settings,
                                                       core::Prompter& prompter, scanner::ScannerLink& link,
                                                       ReferenceWindows* refs,
                                                       std::function<void()> configure) {
    auto run = [&main, &settings, &prompter, &link, refs, configure](const QString& file) {
        TChannelManagerForm window(settings, prompter, link, &main);
        // refs may be null; the window then gets a null table pointer.
        window.usersTable = [refs]() -> const engine::Table* { return refs ? refs->UsersTable() : nullptr; };
        window.classesTable = [refs]() -> const engine::Table* {
            return refs ? refs->ClassesTable() : nullptr;
        };
        window.onScannerConfiguration = configure;
        // The file replaces the one the window reopened; it is the start-up file from now on.
        if (!file.isEmpty()) window.openFile(file);
        window.exec();
    };
    main.commands().hook(Command::ChannelManager, [run] { run({}); });
    main.commands().hook(Command::ManageSearchRanges, [&main, &settings, &prompter, &link] {
        TSearchForm window(link, settings, prompter, &main);
        window.onMainStatus = [&main](const QString& text) { main.StatusPanel[0]->setText(text); };
        window.exec();
    });
    return run;
}

} // namespace qv::ui
