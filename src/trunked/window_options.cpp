#include "trunked/window_options.h"

namespace qv::trunked {

namespace {

constexpr CheckBoxState kOn{true, true, true};
constexpr CheckBoxState kOffDisabled{false, false, true};
constexpr CheckBoxState kHidden{true, true, false};

// Rows by scanner model 0..4.
const UploadCheckBoxes kUpload[scanner::kScannerModelCount] = {
    // fleet map, priorities, beep alert, lock-outs, clear lock-outs, enabled lists, wait
    {kOffDisabled, kOffDisabled, kOffDisabled, kOn, kOn, kOn, kHidden, false},               // BC895XLT
    {kOn, kOn, kOffDisabled, kOn, kOn, kOn, kHidden, false},                                 // BC245XLT
    {kOn, kOffDisabled, kOffDisabled, kOffDisabled, kOffDisabled, kOffDisabled, kOn, false}, // Pro-2052
    {kOn, kOn, kOn, kOn, kOn, kOn, kOn, true},                                               // BC780XLT
    {kOn, kOn, kOn, kOn, kOn, kOn, kOn, true},                                               // BC250 family
};

const DownloadCheckBoxes kDownload[scanner::kScannerModelCount] = {
    // fleet map, priorities, beep alert
    {kOffDisabled, kOffDisabled, kOffDisabled},
    {kOn, kOn, kOffDisabled},
    {kOffDisabled, kOn, kOffDisabled},
    {kOn, kOn, kOn},
    {kOn, kOn, kOn},
};

int row(int model) {
    return scanner::isValidModel(model) ? model : scanner::BC780XLT;
}

void keepIfDisabled(bool& value, const CheckBoxState& state) {
    if (!state.enabled) value = state.checked;
}

} // namespace

const UploadCheckBoxes& uploadCheckBoxes(int model) {
    return kUpload[row(model)];
}

UploadOptions initialUploadOptions(int model) {
    const UploadCheckBoxes& b = uploadCheckBoxes(model);
    UploadOptions o;
    o.uploadFleetMap = b.fleetMap.checked;
    o.uploadPriorities = b.priorities.checked;
    o.uploadBeepAlert = b.beepAlert.checked;
    o.uploadLockOuts = b.lockOuts.checked;
    o.clearLockOutsFirst = b.clearLockOuts.checked;
    o.uploadEnabledScanLists = b.enabledScanLists.checked;
    o.waitForTrunkMode = b.waitForTrunkMode.checked;
    return o;
}

void applyModelRules(UploadOptions& o, int model) {
    const UploadCheckBoxes& b = uploadCheckBoxes(model);
    keepIfDisabled(o.uploadFleetMap, b.fleetMap);
    keepIfDisabled(o.uploadPriorities, b.priorities);
    keepIfDisabled(o.uploadBeepAlert, b.beepAlert);
    keepIfDisabled(o.uploadLockOuts, b.lockOuts);
    keepIfDisabled(o.clearLockOutsFirst, b.clearLockOuts);
    keepIfDisabled(o.uploadEnabledScanLists, b.enabledScanLists);
    if (!b.waitForTrunkMode.visible) o.waitForTrunkMode = b.waitForTrunkMode.checked;
}

const DownloadCheckBoxes& downloadCheckBoxes(int model) {
    return kDownload[row(model)];
}

DownloadOptions initialDownloadOptions(int model) {
    const DownloadCheckBoxes& b = downloadCheckBoxes(model);
    DownloadOptions o;
    o.downloadFleetMap = b.fleetMap.checked;
    o.downloadPriorities = b.priorities.checked;
    o.downloadBeepAlert = b.beepAlert.checked;
    return o;
}

void applyModelRules(DownloadOptions& o, int model) {
    const DownloadCheckBoxes& b = downloadCheckBoxes(model);
    keepIfDisabled(o.downloadFleetMap, b.fleetMap);
    keepIfDisabled(o.downloadPriorities, b.priorities);
    keepIfDisabled(o.downloadBeepAlert, b.beepAlert);
    // Priorities are read with the scan lists only.
    if (!o.downloadScanLists) o.downloadPriorities = false;
}

TagAddressVisibility tagAddressVisibility(TagTarget target) {
    switch (target) {
    case TagTarget::Channel:
        return {false, false, true};
    case TagTarget::Bank:
        return {true, false, false};
    case TagTarget::TalkgroupId:
        return {true, true, true};
    case TagTarget::ScanList:
        return {true, true, false};
    case TagTarget::SearchRange:
        return {true, false, false};
    }
    return {false, false, false};
}

} // namespace qv::trunked
