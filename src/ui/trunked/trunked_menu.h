// The Scanner menu's trunked items and Restore Snapshot: the upload, download, alpha tag and restore
// windows opened from the main window, with what the main window does around them.
#pragma once

#include <QString>

#include <functional>

namespace qv::core {
class SettingsStore;
}
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

class ReferenceWindows;
class TMainForm;

// Hooks a menu item by its objectName; `needsFile` items are enabled only while a database is open.
using HookMenuItem =
    std::function<void(const QString& objectName, std::function<void()> run, bool needsFile)>;

void hookTrunkedMenuItems(TMainForm& main, scanner::ScannerLink& link, core::SettingsStore& settings,
                          ReferenceWindows& refs, const HookMenuItem& hook);

} // namespace qv::ui
