#include "trunked/window_options.h"

namespace qv::trunked {

namespace {

CheckBoxState stateOf(scanner::Offer offer) {
    switch (offer) {
    case scanner::Offer::OffDisabled:
        return {false, false, true};
    case scanner::Offer::Hidden:
        return {true, true, false};
    case scanner::Offer::On:
        break;
    }
    return {true, true, true};
}

void keepIfDisabled(bool& value, const CheckBoxState& state) {
    if (!state.enabled) value = state.checked;
}

} // namespace

UploadCheckBoxes uploadCheckBoxes(int model) {
    const scanner::ModelTraits& t = scanner::modelTraits(model);
    const scanner::TrunkUploadOffers& o = t.uploadOffers;
    return {stateOf(o.fleetMap),         stateOf(o.priorities),
            stateOf(o.beepAlert),        stateOf(o.lockOuts),
            stateOf(o.clearLockOuts),    stateOf(o.enabledScanLists),
            stateOf(o.waitForTrunkMode), t.alphaTags};
}

UploadOptions initialUploadOptions(int model) {
    const UploadCheckBoxes b = uploadCheckBoxes(model);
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
    const UploadCheckBoxes b = uploadCheckBoxes(model);
    keepIfDisabled(o.uploadFleetMap, b.fleetMap);
    keepIfDisabled(o.uploadPriorities, b.priorities);
    keepIfDisabled(o.uploadBeepAlert, b.beepAlert);
    keepIfDisabled(o.uploadLockOuts, b.lockOuts);
    keepIfDisabled(o.clearLockOutsFirst, b.clearLockOuts);
    keepIfDisabled(o.uploadEnabledScanLists, b.enabledScanLists);
    if (!b.waitForTrunkMode.visible) o.waitForTrunkMode = b.waitForTrunkMode.checked;
}

DownloadCheckBoxes downloadCheckBoxes(int model) {
    const scanner::TrunkDownloadOffers& o = scanner::modelTraits(model).downloadOffers;
    return {stateOf(o.fleetMap), stateOf(o.priorities), stateOf(o.beepAlert)};
}

DownloadOptions initialDownloadOptions(int model) {
    const DownloadCheckBoxes b = downloadCheckBoxes(model);
    DownloadOptions o;
    o.downloadFleetMap = b.fleetMap.checked;
    o.downloadPriorities = b.priorities.checked;
    o.downloadBeepAlert = b.beepAlert.checked;
    return o;
}

void applyModelRules(DownloadOptions& o, int model) {
    const DownloadCheckBoxes b = downloadCheckBoxes(model);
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
