// The channel record rules: defaults and Easy Add values for a new row, what Easy Add remembers
// from a posted row, and the pack after a single deletion. They run as the table's events, so the
// grid, the imports and the command-line tool all go through them.
#pragma once

#include "core/settings_store.h"
#include "engine/table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qv::channels {

// The Easy Add items in menu order; each name is also its settings key in "Channel Manager".
enum EasyAddItem {
    CalculateNextChannel,
    RememberMode,
    RememberTone,
    RememberAlphaTag,
    RememberLockOut,
    RememberDelay,
    RememberTrunked,
    RememberAttenuate,
    RememberRecord,
    RememberBeepAlert,
    RememberStepSize,
    RememberUser,
    RememberClass,
    RememberService,
    kEasyAddItemCount
};
const char* easyAddKey(EasyAddItem item);     // "CalculateNextChannel", "RememberMode1", ...
const char* easyAddCaption(EasyAddItem item); // "&Calculate Next Channel", "Remember Mode", ...

// What Easy Add remembers; it lives as long as the program (channel 0, texts empty, numbers 0 and
// flags False at start).
struct EasyAddMemory {
    int channel = 0;
    QString mode, alphaTag, user, cls, service; // as stored (Windows-1252 bytes in a QString of Latin-1)
    double tone = 0, step = 0;
    int delayAmount = 0;
    bool lockout = false, delay = false, trunked = false, attenuate = false, record = false,
         beepAlert = false;
};
EasyAddMemory& easyAddMemory();

class ChannelRules {
  public:
    explicit ChannelRules(core::SettingsStore& settings);

    bool checked(EasyAddItem item) const { return checked_[item]; }
    // Toggles the item and stores its new state at once.
    void setChecked(EasyAddItem item, bool on);
    void reloadChecks();

    void attach(engine::Table& table);
    void afterInsert(engine::Table& table);
    void afterPost(engine::Table& table);

    // Set while a download or a Beaconlog import writes rows: the insert and post rules keep still.
    bool busy = false;
    // Set while a mass change runs: deletions wait for its single pack at the end.
    bool massChange = false;
    // Packs the file after a single deletion (the bank file's Pack).
    std::function<void()> packAfterDelete;
    // Called after the defaults of a new row are set (the window focuses the channel edit).
    std::function<void()> onInserted;

  private:
    core::SettingsStore& settings_;
    std::array<bool, kEasyAddItemCount> checked_{};
};

} // namespace qv::channels
