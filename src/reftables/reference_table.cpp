#include "reftables/reference_table.h"

#include "engine/file_io.h"

namespace qv::reftables {

using core::Prompter;
using engine::EngineError;

// ------------------------------------------------------------------ ReferenceTable

namespace {
std::string fieldCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}
} // namespace

bool hasCurrentRecord(const engine::Table& table) {
    return table.isOpen() && table.recordData(table.RecNo()) != nullptr && table.isVisible(table.RecNo());
}

void beginEdit(engine::Table& table) {
    if (table.state() != engine::Table::State::Browse) return;
    if (hasCurrentRecord(table))
        table.Edit();
    else
        table.Append();
}

ReferenceTable::ReferenceTable(const TableLayout& layout, core::Prompter& prompter)
    : TableFile({layout.fields, layout.defaultKey, layout.unique, layout.reopenSharedAfterRepair}, prompter),
      layout_(layout) {
    table().afterDelete = [this](engine::Table&) {
        if (packAfterDelete_) pack();
    };
}

std::vector<std::string> ReferenceTable::values(std::string_view field) {
    std::vector<std::string> out;
    engine::Table& t = table();
    const int index = t.fieldIndex(field);
    if (index < 0) return out;
    for (uint32_t recno : t.visibleRecords())
        out.push_back(t.fieldText(index, t.recordData(recno)));
    return out;
}

bool ReferenceTable::create() {
    std::string why;
    switch (createFile(table().path(), &why)) {
    case 1:
        note("error: Create failed");
        prompter_.message("Create failed", Prompter::Icon::Error);
        return false;
    case 2:
        note("error: File New failed (" + why + ")");
        prompter_.message("File New failed", Prompter::Icon::Warning,
                          QString::fromUtf8(layout_.fileNewCaption));
        return false;
    }
    note("created " + table().fileName() + " with " + fieldCount(layout_.fields.size()));
    if (!openTable(true)) return false;
    if (buildDefaultTag(table()))
        note(std::string("index tag Default on ") + layout_.defaultKey + (layout_.unique ? ", unique" : ""));
    table().close();
    return true;
}

std::vector<std::string> ReferenceTable::openAtStart(const std::string& directory) {
    report_.clear();
    table().close();
    table().setDirectory(directory);
    table().setFileName(layout_.fileName);
    if (engine::fileExists(table().path())) {
        recoverInterruptedRebuild();
        if (!openTable(true)) return report_;
        note("opened " + table().fileName() + " (" + fieldCount(table().fields().size()) + ", " +
             std::to_string(table().RecCount()) + " records)");
        if (needsUpgrade()) {
            if (!upgrade(table().directory())) {
                table().close();
                return report_;
            }
        } else {
            removeUpgradeLeftovers(table().directory());
        }
    } else if (!create()) {
        return report_;
    }
    if (!isOpen() && !openTable(true)) return report_;
    ensureDefaultIndex();
    // The creation and upgrade above needed the file to themselves; from here on it is opened
    // shared, so quorvane-cli can read the tables while the program runs.
    if (isOpen() && table().exclusive() && reopen(false)) setDefaultOrder();
    return report_;
}

bool ReferenceTable::rebuildFrom(const std::string& sourcePath, bool tagBeforeAppend) {
    const Rebuilt rebuilt =
        TableFile::rebuildFrom(sourcePath, {.tagBeforeAppend = tagBeforeAppend, .pack = false});
    switch (rebuilt.result) {
    case RebuildResult::Done:
        note("rebuilt " + table().fileName() + " with " + fieldCount(layout_.fields.size()) + ", " +
             std::to_string(rebuilt.records) + " records");
        return true;
    case RebuildResult::CreateRefused:
        note("error: Create failed");
        prompter_.message("Create failed", Prompter::Icon::Error);
        return false;
    case RebuildResult::CreateIncomplete:
        note("error: File New failed (" + rebuilt.why + ")");
        prompter_.message("File New failed", Prompter::Icon::Warning,
                          QString::fromUtf8(layout_.fileNewCaption));
        return false;
    case RebuildResult::AppendFailed:
    case RebuildResult::Failed:
        reportEngineError(rebuilt.why);
        return false;
    }
    return false;
}

} // namespace qv::reftables
