// The upload pages' two options, remembered in the settings store (section "Snapshots"):
// "Take a snapshot before uploading" (on unless turned off) and the read-back after an upload (on
// unless turned off while the link runs fast; off unless turned on with the standard timing, whose
// reads take several times longer).
#pragma once

#include "scanner/scanner_link.h"

#include <QString>

namespace qv::core {
class SettingsStore;
}

namespace qv::snapshots {

bool snapshotBeforeUpload(const core::SettingsStore& settings);
void setSnapshotBeforeUpload(core::SettingsStore& settings, bool on);
bool verifyAfterUpload(const core::SettingsStore& settings, scanner::LinkTiming timing);
void setVerifyAfterUpload(core::SettingsStore& settings, scanner::LinkTiming timing, bool on);

} // namespace qv::snapshots
