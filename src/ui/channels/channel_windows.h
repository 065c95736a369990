// Hooks the Channel Manager and search ranges windows into the main window's Scanner menu.
#pragma once

#include <QString>
#include <functional>

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

class ReferenceWindows;
class TMainForm;

// `configure` shows the scanner configuration window (and updates the main window's menus).
// Returns what opens the Channel Manager with a bank file (a file handed to the program).
std::function<void(const QString& file)>
hookChannelWindows(TMainForm& main, core::SettingsStore& settings, core::Prompter& prompter,
                   scanner::ScannerLink& link, ReferenceWindows* refs, std::function<void()> configure);

} // namespace qv::ui
