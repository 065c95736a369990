// What the four reference tables share: a layout, the file in the program's working directory,
// the opening at program start (create, upgrade, "Default" order), and the pack after every deletion.
#pragma once

#include "core/prompter.h"
#include "engine/table.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reftables {

inline constexpr const char* kDefaultTag = "Default";

struct FieldLayout {
    const char* name;
    char type;
    int width;
    int decimals;
};

struct TableLayout {
    const char* fileName;
    std::vector<FieldLayout> fields;
    const char* defaultKey; // key of the "Default" tag
    bool unique;
    // Caption of the "File New failed" box; empty means the program title.
    const char* fileNewCaption;
    // After creating a missing "Default" tag: reopen shared (true) or stay exclusive.
    bool reopenSharedAfterRepair;
};

// One reference table. Owns the open engine table for the life of the program; the record rules of
// the derived tables are attached to its events, so grids, imports and downloads all run them.
class ReferenceTable {
  public:
    ReferenceTable(const TableLayout& layout, core::Prompter& prompter);
    virtual ~ReferenceTable() = default;
    ReferenceTable(const ReferenceTable&) = delete;
    ReferenceTable& operator=(const ReferenceTable&) = delete;

    engine::Table& table() { return table_; }
    const engine::Table& table() const { return table_; }
    const TableLayout& layout() const { return layout_; }
    bool isOpen() const { return table_.isOpen(); }

    // Creates, upgrades and opens the table file in `directory` as program start does. Failures go
    // to the Prompter and leave the table closed. Returns what was done, one line per step.
    std::vector<std::string> openAtStart(const std::string& directory);

    // close; open exclusively; order "Default"; Pack; close; open shared. Also runs after every
    // deletion, because deleted records keep their key in a unique tag until the table is packed.
    virtual bool pack();

    // `field` of every visible record in the table's order, without moving the current record.
    std::vector<std::string> values(std::string_view field);

    // Called between the steps of an upgrade with the step's name. Tests end the process here to
    // prove that a crash at any step leaves the data whole.
    std::function<void(std::string_view step)> upgradeStepHook;

  protected:
    // Called with the file open exclusively; false leaves the file as it is and the table closed.
    virtual bool needsUpgrade() const { return false; }
    virtual bool upgrade(const std::string& /*directory*/) { return true; }
    // Removes what an interrupted upgrade may have left beside a table that needs none.
    virtual void removeUpgradeLeftovers(const std::string& /*directory*/) {}

    // Builds this layout under `scratchName` from every record of `sourcePath` and moves it over
    // the table's file. The table file is replaced in one rename, so it always holds either the old
    // records or all of them in the new layout.
    bool rebuildFrom(const std::string& sourcePath, const std::string& scratchName, bool tagBeforeAppend);

    void step(std::string_view name);
    void note(std::string line) { report_.push_back(std::move(line)); }
    void reportEngineError(const std::string& what);
    bool openTable(bool exclusive);
    bool setDefaultOrder();

    core::Prompter& prompter_;
    bool packAfterDelete_ = true;

  private:
    bool create();
    bool createFile(const std::string& path);
    void ensureDefaultOrder();

    TableLayout layout_;
    engine::Table table_;
    std::vector<std::string> report_;
};

// True when the table stands on a visible record (not on an empty table or an empty filter).
bool hasCurrentRecord(const engine::Table& table);
// Edit mode for the current record; with no record to edit, a new one is appended, as typing into
// an empty table does.
void beginEdit(engine::Table& table);

// Helpers for the upgrades: whole-file comparison, copies that never overwrite, durable renames.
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

// Engine messages carry file names (UTF-8) and field values (code page 1252).
QString engineText(const std::string& what);

} // namespace qv::reftables
