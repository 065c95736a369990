// A Channel Manager bank file: the 20-field layout with its unique "Default" tag, and New, Open,
// open at start-up, Save As and Pack over the window's table `ChannelTable`.
#pragma once

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/table_file.h"
#include "core/talkgroup_file.h"
#include "engine/table.h"

#include <QString>
#include <functional>

namespace qv::channels {

// The 20 fields of a channel row in file order.
const std::vector<core::FieldLayout>& bankFileLayout();
inline constexpr const char* kBankTagExpression = "UPPER(Bank)+STR(Channel,4,0)+Upper(MODE)";
inline constexpr const char* kNotBankFileText = "Not a Channel Manager File.";

// Field kinds as the engine reports them, which is what the layout checks compare.
enum class FieldKind { Text, SmallInteger, Integer, Float, Logical, Other };
FieldKind fieldKind(const engine::FieldDef& field);
// True when the fields are of the kinds, position by position (names and widths are not looked at).
bool fieldsHaveKinds(const engine::FieldList& fields, const std::vector<FieldKind>& kinds);
bool hasBankFileLayout(const engine::FieldList& fields);

// "CHFILE" + n + ".DBF" for the first n whose file does not exist in `directory`.
QString proposeBankFileName(const QString& directory);

// Creates an empty bank file at `path` with its index, telling the user through `prompter` what
// failed ("Create failed", "File New failed", "Index Creation failed."). False when no file exists
// afterwards.
bool createBankFile(const QString& path, core::Prompter& prompter);

// Row kinds by Mode.
bool isBankLabelRow(const engine::Table& table);
bool isPriorityRow(const engine::Table& table);
inline bool isChannelRow(const engine::Table& t) {
    return !isBankLabelRow(t) && !isPriorityRow(t);
}

// The window's `ChannelTable` is the table of this file; the lifecycle (open, tag, pack) is the
// shared table file's, the rules here are the bank file's own.
class BankFile : public core::TableFile {
  public:
    BankFile(core::SettingsStore& settings, core::Prompter& prompter);

    core::SettingsStore& settings() { return settings_; }
    core::Prompter& prompter() { return prompter_; }
    // Off for the command-line tool: a script must not change what the window opens at start.
    void setRemembersStartupFile(bool on) { remembersStartupFile_ = on; }

    // After every New, Open, start-up open, Save As to DBF and pack: the window re-reads the table.
    std::function<void()> onOpenStateChanged;

    // New with the name the save dialog returned. False when nothing is open afterwards.
    bool newFile(const QString& path);
    // Open with the name the open dialog returned; a file of another layout keeps the open one.
    // `remember` false leaves the start-up keys alone (the command-line tool's reads and flows).
    bool openFile(const QString& path, bool remember = true);
    void openStartupFile();
    enum class SaveAsResult { Refused, CopiedDbf, WroteText, NothingWritten, Failed };
    // `filterIndex` is the save dialog's filter: 0 DBF, 1 comma-delimited.
    SaveAsResult saveAs(const QString& path, int filterIndex);
    bool pack() override;
    void close();

    // "Channel Manager - NAME" (after Save As to DBF "Channel Manager for  - NAME"); empty when closed.
    QString caption() const { return isOpen() ? caption_ : QString(); }
    // Rows kept in the file but not shown, because the unique tag holds another row of the same
    // channel and mode.
    long hiddenRowCount();
    // Takes a file that was made elsewhere (the Beaconlog import) as the open file.
    bool adoptNewFile(const QString& path);

  private:
    void finish(const QString& captionPrefix);
    void writeStartupKeys();
    // Shared, in the window's order, on the first row; the tag is built when the file lacks it.
    bool openShared();
    void changed() {
        if (onOpenStateChanged) onOpenStateChanged();
    }

    core::SettingsStore& settings_;
    QString caption_;
    bool remembersStartupFile_ = true;
};

} // namespace qv::channels
