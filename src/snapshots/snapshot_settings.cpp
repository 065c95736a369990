/*
 * Reads and writes the two upload options, giving each its default when the store holds no value.
 */
#include "snapshots/snapshot_settings.h"

#include "core/settings_store.h"

namespace qv::snapshots {

namespace {
const QString kSection = QStringLiteral("Snapshots");
const QString kSnapshotKey = QStringLiteral("Snapshot Before Upload");
// Each timing has its own key, so a choice made for one leaves the other at its own default.
QString verifyKey(scanner::LinkTiming timing) {
    return timing == scanner::LinkTiming::Fast ? QStringLiteral("Verify After Upload")
                                               : QStringLiteral("Verify After Upload (Standard Timing)");
}
} // namespace

bool snapshotBeforeUpload(const core::SettingsStore& settings) {
    return settings.ReadBool(kSection, kSnapshotKey, true);
}

void setSnapshotBeforeUpload(core::SettingsStore& settings, bool on) {
    // Compared with the effective value, default included: switching on what is on by default
    // writes nothing to the store.
    if (snapshotBeforeUpload(settings) != on) settings.WriteBool(kSection, kSnapshotKey, on);
}

bool verifyAfterUpload(const core::SettingsStore& settings, scanner::LinkTiming timing) {
    return settings.ReadBool(kSection, verifyKey(timing), timing == scanner::LinkTiming::Fast);
}

void setVerifyAfterUpload(core::SettingsStore& settings, scanner::LinkTiming timing, bool on) {
    if (verifyAfterUpload(settings, timing) != on) settings.WriteBool(kSection, verifyKey(timing), on);
}

} // namespace qv::snapshots
