// The talkgroup database file: its layout and index, and New, Open, open at start-up and the
// upgrade of older layouts, over the main window's table `Table1`.
#pragma once

#include "core/prompter.h"
#include "core/settings_store.h"
#include "engine/table.h"

#include <QString>
#include <functional>

namespace qv::core {

struct FieldLayout {
    const char* name;
    char type;
    int width, decimals;
};

// The 17 fields of a talkgroup record in file order.
const std::vector<FieldLayout>& talkgroupLayout();
inline constexpr const char* kDefaultTagExpression = "UPPER(System)+UPPER(TalkgroupS)";

// "QVFILE" + n + ".DBF" for the first n whose file does not exist in `directory`.
QString proposeFileName(const QString& directory, const QString& prefix = "QVFILE");

// Creates a table file with `layout`. Returns the failure message ("Create failed" style texts are
// chosen by the caller) or empty on success; `stage` tells which step failed: 1 CreateNew, 2 CreateExec.
int createTable(const std::string& path, const std::vector<FieldLayout>& layout, std::string* error = nullptr);

struct ProbeResult {
    bool opened = false;     // the engine could open it at all
    QString engineError;     // why not
    bool accepted = false;   // a talkgroup database of 15, 16 or 17 fields with the right types
    bool needsUpgrade = false;
};
// Looks at a file without changing it.
ProbeResult probeTalkgroupFile(const std::string& path);

class TalkgroupDatabase {
public:
    TalkgroupDatabase(SettingsStore& settings, Prompter& prompter);

    engine::Table& table() { return table1_; }
    const engine::Table& table() const { return table1_; }
    bool isOpen() const { return table1_.isOpen(); }

    // Steps the window adds to every successful New, Open and upgrade: menus, counts, caption.
    std::function<void()> onFinished;
    std::function<void(const QString&)> onStatusText; // status bar panel 1
    std::function<void(bool)> onBusy;                 // hourglass cursor on/off
    std::function<void()> onClosed;

    // New with the file the save dialog returned. False when nothing is open afterwards.
    bool newFile(const QString& path);
    // Open with the file the open dialog returned; a refused file keeps the open one.
    bool openFile(const QString& path);
    void openStartupFile();
    // Converts the closed file named by the table to the 17-field layout.
    void UpgradeQVDBF();
    void EnsureDefaultIndex();
    // Closes, reopens exclusively, packs in the "Default" order, reopens shared.
    bool pack();
    void close();

    QString caption() const;

private:
    void finish();
    void writeStartupKeys();
    bool createDefaultTag();
    void openShared();
    // Closes, reopens exclusively for `work`, then reopens shared in the "Default" order.
    void exclusively(const std::function<void()>& work);
    void busy(bool on) {
        if (onBusy) onBusy(on);
    }
    void status(const QString& text) {
        if (onStatusText) onStatusText(text);
    }

    SettingsStore& settings_;
    Prompter& prompter_;
    engine::Table table1_;
};

} // namespace qv::core
