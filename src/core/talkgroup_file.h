// The talkgroup database file: its layout and index, and New, Open, open at start-up and the
// upgrade of older layouts, over the main window's table `Table1`.
#pragma once

#include "core/file_access.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/table_file.h"
#include "engine/table.h"

#include <QString>
#include <functional>

namespace qv::core {

// The 17 fields of a talkgroup record in file order.
const std::vector<FieldLayout>& talkgroupLayout();
inline constexpr const char* kDefaultTagExpression = "UPPER(System)+UPPER(TalkgroupS)";

// "QVFILE" + n + ".DBF" for the first n whose file does not exist in `directory`.
QString proposeFileName(const QString& directory, const QString& prefix = "QVFILE");

struct ProbeResult {
    bool opened = false;   // the engine could open it at all
    QString engineError;   // why not
    bool accepted = false; // a talkgroup database of 15, 16 or 17 fields with the right types
    bool needsUpgrade = false;
};
// Looks at a file without changing it.
ProbeResult probeTalkgroupFile(const std::string& path);

class TalkgroupDatabase : public TableFile {
  public:
    TalkgroupDatabase(SettingsStore& settings, Prompter& prompter);

    // Steps the window adds to every successful New, Open and upgrade: menus, counts, caption.
    std::function<void()> onFinished;
    std::function<void()> onClosed;

    // New, Open and the upgrade remember the file as the program's start-up file. The command-line
    // tool turns this off: a script must not change which database the program opens next.
    void setRemembersStartupFile(bool on) { remembersStartupFile_ = on; }

    // New with the file the save dialog returned. False when nothing is open afterwards.
    bool newFile(const QString& path);
    // Open with the file the open dialog returned; a refused file keeps the open one.
    bool openFile(const QString& path);
    void openStartupFile();
    // Converts the closed file named by the table to the 17-field layout.
    void UpgradeQVDBF();
    void EnsureDefaultIndex() { ensureDefaultIndex(); }
    void close();

    QString caption() const;

    // A file the program may not write, or one cut short, is open read-only until it is repaired.
    bool readOnly() const { return isOpen() && (!access_.writable || access_.cutShort); }
    bool damaged() const { return isOpen() && access_.cutShort; }
    // Keeps a copy of the damaged file beside it, then rewrites the file with its whole records and
    // opens it for editing. False when nothing was changed (the copy or the rewrite failed).
    bool repairDamagedFile();

  private:
    // Opens the table at its path shared, read-only when the file must not be written; a file cut
    // short is reported and the user may repair it at once.
    bool openChecked(bool offerRepair = true);
    bool repair(); // repairDamagedFile without the steps of a finished open
    // An older layout is rewritten by the upgrade: refused for a file that must not be written,
    // asked (with a copy kept) for one cut short.
    bool mayUpgrade(const std::string& path);
    void openedOrder();
    void finish();
    void writeStartupKeys();
    void status(const QString& text) { prompter_.setStatusText(text); }

    SettingsStore& settings_;
    bool remembersStartupFile_ = true;
    FileAccess access_;
};

} // namespace qv::core
