// One life for every table file the program keeps (the talkgroup database, the reference tables,
// the bank files): the layout it is created with, the probe of a chosen file, the upgrade of an older
// layout, the "Default" tag and the pack.
//
// Use: derive from TableFile and give it a TableLayout (the fields and the key of the "Default" tag).
// The derived table adds only its rules: which files it accepts (probeTable gives their fields),
// when a file needs an upgrade and where its records come from, its messages and record events.
//   - createFile(path): a new, empty file of the layout; createTable is the same without a table.
//   - openTable / setDefaultOrder / ensureDefaultIndex: shared or exclusive opens; a missing tag
//     is built with the file open exclusively, then the file is reopened shared.
//   - pack(): close, reopen exclusively, pack in the "Default" order, reopen shared.
//   - rebuildFrom(source): the upgrade. Every record of `source` goes into a scratch table beside
//     the file (created, tagged, filled and optionally packed there), which is then renamed over the
//     file, and its index after it. Call recoverInterruptedRebuild() with the table closed before
//     the first open: an upgrade killed before the rename left the old file whole and its scratch
//     files are removed; one killed between the two renames has its index moved into place. The
//     dotted temporaries of the scratch files go too (the engine removes the file's own at its
//     next writable open). A rebuild never leaves more than one scratch table, however often it
//     is retried.
// Failures go to the Prompter, as messages in the user's words; `note` collects one line per step
// for callers that report what was done (program start, the command-line tool).
#pragma once

#include "core/prompter.h"
#include "engine/field.h"
#include "engine/table.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

inline constexpr const char* kDefaultTag = "Default";

struct FieldLayout {
    const char* name;
    char type;
    int width;
    int decimals;
};

struct TableLayout {
    std::vector<FieldLayout> fields;
    std::string defaultKey; // key of the "Default" tag
    bool unique = false;
    // After building a missing "Default" tag: reopen shared (true) or stay exclusive.
    bool reopenSharedAfterRepair = true;
};

// Creates a table file with `layout`. 0 on success; otherwise the step that failed, 1 CreateNew or
// 2 CreateExec, with the engine's reason in `error`.
int createTable(const std::string& path, const std::vector<FieldLayout>& layout,
                std::string* error = nullptr);

// Looks at a file without changing it.
struct TableProbe {
    bool opened = false; // the engine could open it at all
    std::string error;   // why not
    engine::FieldList fields;
};
TableProbe probeTable(const std::string& path);

// Engine messages carry file names (UTF-8) and field values (code page 1252).
QString engineText(const std::string& what);

class TableFile {
  public:
    TableFile(TableLayout layout, Prompter& prompter);
    virtual ~TableFile() = default;
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    engine::Table& table() { return table_; }
    const engine::Table& table() const { return table_; }
    const TableLayout& layout() const { return layout_; }
    bool isOpen() const { return table_.isOpen(); }

    // close; open exclusively; order "Default"; Pack; reopen shared in the "Default" order. Someone
    // else holding the file leaves it shared and unpacked.
    virtual bool pack();
    // Makes "Default" the order, building the tag when it is missing.
    bool ensureDefaultIndex();

    // Called between the steps of an upgrade with the step's name. Tests end the process here to
    // prove that a kill at any step leaves the data whole and the next open finishes the work.
    std::function<void(std::string_view step)> upgradeStepHook;

  protected:
    // One line of what was done, for callers that report it; errors start with "error: ".
    virtual void note(const std::string& /*line*/) {}
    // Hourglass cursor around exclusive work.
    void busy(bool on) { prompter_.setBusy(on); }
    // The engine's message in an error box (and a note).
    void reportEngineError(const std::string& what);

    // A new, empty file of the layout; failures are the caller's to tell (createTable's codes).
    int createFile(const std::string& path, std::string* error = nullptr) const {
        return createTable(path, layout_.fields, error);
    }
    // Opens the table at its path; engine errors are reported and give false.
    bool openTable(bool exclusive);
    bool reopen(bool exclusive);
    bool setDefaultOrder();
    // Builds the "Default" tag on an exclusive table; "Index Creation failed." when it cannot.
    bool buildDefaultTag(engine::Table& table);

    // The upgrade, see the top of this file. The table is closed; `source` may be the table's own
    // file, which stays untouched until the rename.
    struct RebuildOptions {
        bool tagBeforeAppend = true; // build the tag on the empty scratch table, or after the records
        bool pack = false;           // drop the records marked deleted before the rename
    };
    // CreateRefused and CreateIncomplete: createTable's 1 and 2; AppendFailed: the records could not
    // be read into the scratch table; Failed: it could not take the file's place.
    enum class RebuildResult { Done, CreateRefused, CreateIncomplete, AppendFailed, Failed };
    struct Rebuilt {
        RebuildResult result = RebuildResult::Failed;
        std::string why; // the engine's or the system's reason
        long records = 0;
    };
    Rebuilt rebuildFrom(const std::string& sourcePath, RebuildOptions options);
    // See the top of this file. Touches nothing while another open holds the file.
    void recoverInterruptedRebuild();
    // The scratch table of the upgrade: a hidden name derived from the file's, so it never meets a
    // user's file and a retry reuses it.
    std::string scratchPath() const;

    void step(std::string_view name) {
        if (upgradeStepHook) upgradeStepHook(name);
    }

    Prompter& prompter_;

  private:
    void removeScratch();

    TableLayout layout_;
    engine::Table table_;
};

// Helpers for upgrades: whole-file comparison, copies that never overwrite, durable renames.
namespace files {
bool sameContents(const std::string& a, const std::string& b);
// Copies `from` to `to` only when `to` does not exist; the copy is flushed before it gets its name.
enum class CopyResult { Copied, TargetExists, Failed };
CopyResult copyNoReplace(const std::string& from, const std::string& to, std::string& error);
bool flush(const std::string& path);
bool flushDirectory(const std::string& directory);
bool renameOver(const std::string& from, const std::string& to, std::string& error);
std::string indexFileOf(const std::string& tablePath); // the .CDX name the engine uses
void removeTableFiles(const std::string& tablePath);   // the table and its index file, when present
} // namespace files

} // namespace qv::core
