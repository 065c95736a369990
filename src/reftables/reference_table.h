// What the four reference tables share: a layout, the file in the user's data folder,
// the opening at program start (create, upgrade, "Default" order), and the pack after every deletion.
#pragma once

#include "core/prompter.h"
#include "core/table_file.h"
#include "engine/table.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reftables {

using core::FieldLayout;
using core::kDefaultTag;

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
class ReferenceTable : public core::TableFile {
  public:
    ReferenceTable(const TableLayout& layout, core::Prompter& prompter);

    // The reference table's own layout (its file name and captions besides the fields).
    const TableLayout& layout() const { return layout_; }

    // Creates, upgrades and opens the table file in `directory` as program start does. Failures go
    // to the Prompter and leave the table closed. Returns what was done, one line per step.
    std::vector<std::string> openAtStart(const std::string& directory);

    // Also runs after every deletion, because deleted records keep their key in a unique tag until
    // the table is packed.
    bool pack() override { return TableFile::pack(); }

    // `field` of every visible record in the table's order, without moving the current record.
    std::vector<std::string> values(std::string_view field);

  protected:
    // Called with the file open exclusively; false leaves the file as it is and the table closed.
    virtual bool needsUpgrade() const { return false; }
    virtual bool upgrade(const std::string& /*directory*/) { return true; }
    // Removes what an interrupted upgrade of this table may have left beside a table that needs none.
    virtual void removeUpgradeLeftovers(const std::string& /*directory*/) {}

    // Builds this layout from every record of `sourcePath` and moves it over the table's file, which
    // thus holds either the old records or all of them in the new layout.
    bool rebuildFrom(const std::string& sourcePath, bool tagBeforeAppend);

    void note(const std::string& line) override { report_.push_back(line); }

    bool packAfterDelete_ = true;

  private:
    bool create();

    TableLayout layout_;
    std::vector<std::string> report_;
};

// True when the table stands on a visible record (not on an empty table or an empty filter).
bool hasCurrentRecord(const engine::Table& table);
// Edit mode for the current record; with no record to edit, a new one is appended, as typing into
// an empty table does.
void beginEdit(engine::Table& table);

namespace files = core::files;
using core::engineText;

} // namespace qv::reftables
