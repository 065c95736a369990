// What the upload and download windows offer, as values: the options a run takes (one field per
// check box and list of the window) and each check box's initial state, from the model's traits.
#pragma once

#include "scanner/scanner_link.h"

#include <QString>

#include <array>
#include <set>
#include <utility>

namespace qv::trunked {

// How an upload or download ended. Only Completed means the job was done.
enum class Outcome { Completed, MissingChoice, PortNotOpened, NoAnswer, PortLost, Cancelled };

struct CheckBoxState {
    bool checked = true;
    bool enabled = true;
    bool visible = true;
};

// The systems record values an upload programs.
struct SystemValues {
    int type = 0;                 // TTType 0..8
    scanner::FleetMap blocks{};   // size codes, used for type 1
    QString baseText, offsetText; // types 4 and 5
    QString enabledLists;         // EnabledSLs
};

struct UploadOptions {
    QString system;
    SystemValues trunk;
    int bankPosition = -1; // place in the bank list; -1 none chosen
    int startChannel = 1;
    bool uploadFrequencies = true;
    bool useFmMode = false;
    bool uploadFleetMap = true;
    bool uploadScanLists = true;
    bool clearScanListsFirst = true;
    int alignment = 0; // 0 left, 1 center, 2 right
    bool uploadEnabledScanLists = true;
    bool uploadLockOuts = true;
    bool clearLockOutsFirst = true;
    bool uploadPriorities = true;
    bool uploadBeepAlert = true;
    bool waitForTrunkMode = true;
    // Slots the clearing leaves as they are (list letter and slot; slot 0 is the list's tag): a
    // restore's items whose old value is unknown.
    std::set<std::pair<char, int>> keepWhenClearing;
};

// The model-dependent check boxes of the upload window, as the model's traits offer them.
struct UploadCheckBoxes {
    CheckBoxState fleetMap, priorities, beepAlert, lockOuts, clearLockOuts, enabledScanLists,
        waitForTrunkMode;
    bool alignmentVisible = false;
};
UploadCheckBoxes uploadCheckBoxes(int model);
// The window's initial options for a model; a box the model disables keeps its table state.
UploadOptions initialUploadOptions(int model);
// Forces every box the model disables back to its table state (the command line's flags may ask
// for what the window would not let the user choose).
void applyModelRules(UploadOptions& options, int model);

struct DownloadOptions {
    QString system;
    int bankPosition = -1;
    int startChannel = 1, stopChannel = 1;
    bool downloadFrequencies = true;
    bool downloadFleetMap = true;
    bool downloadScanLists = true;
    bool downloadPriorities = true;
    bool downloadBeepAlert = true;
    // Scan-list and ID tags as the scanner holds them, leading blanks kept: for a copy that is to
    // be written back.
    bool exactTags = false;
};

struct DownloadCheckBoxes {
    CheckBoxState fleetMap, priorities, beepAlert;
};
DownloadCheckBoxes downloadCheckBoxes(int model);
DownloadOptions initialDownloadOptions(int model);
void applyModelRules(DownloadOptions& options, int model);

// The alpha tag window: what a tag belongs to, and which address lists each choice shows.
enum class TagTarget { Channel = 0, Bank = 1, TalkgroupId = 2, ScanList = 3, SearchRange = 4 };
inline constexpr std::array<const char*, 5> kTagTargetNames = {"Channel", "Bank", "Talkgroup ID", "Scan List",
                                                               "Search Range"};
struct TagAddressVisibility {
    bool bank, scanList, channelNumber;
};
TagAddressVisibility tagAddressVisibility(TagTarget target);

inline constexpr std::array<const char*, 3> kAlignmentNames = {"Left Justify", "Center", "Right Justify"};

} // namespace qv::trunked
