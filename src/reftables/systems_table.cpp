#include "reftables/systems_table.h"

#include "engine/file_io.h"

#include <charconv>

namespace qv::reftables {

const TableLayout& systemsLayout() {
    static const TableLayout layout{kSystemsFile,
                                    {{"System", 'C', 20, 0},
                                     {"Brand", 'C', 15, 0},
                                     {"Type", 'C', 15, 0},
                                     {"Notes", 'C', 255, 0},
                                     {"DataFile", 'C', 255, 0},
                                     {"TTType", 'N', 2, 0},
                                     {"Block0", 'N', 2, 0},
                                     {"Block1", 'N', 2, 0},
                                     {"Block2", 'N', 2, 0},
                                     {"Block3", 'N', 2, 0},
                                     {"Block4", 'N', 2, 0},
                                     {"Block5", 'N', 2, 0},
                                     {"Block6", 'N', 2, 0},
                                     {"Block7", 'N', 2, 0},
                                     {"Base", 'N', 19, 5},
                                     {"OffSet", 'N', 19, 5},
                                     {"EnabledSLs", 'C', 50, 0}},
                                    "UPPER(System)",
                                    true,
                                    "Error",
                                    true};
    return layout;
}

int trunkTypePosition(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return -1;
    return value >= 0 && value < static_cast<int>(kTrunkTypes.size()) ? value : -1;
}

TypeStuff ShowTypeStuff(int position) {
    return {position == 1, position == 4 || position == 5};
}

SystemsTable::SystemsTable(core::Prompter& prompter) : ReferenceTable(systemsLayout(), prompter) {}

bool SystemsTable::findSystem(std::string_view name) {
    return isOpen() && table().LocateField("System", name);
}

void SystemsTable::pickTrunkType(int position) {
    beginEdit(table());
    table().setString("TTType", std::to_string(position));
}

bool SystemsTable::needsUpgrade() const {
    return table().fields().size() == 5;
}

void SystemsTable::removeUpgradeLeftovers(const std::string& directory) {
    engine::removeFile(directory + kSystemsBackup + ".part");
}

bool SystemsTable::upgrade(const std::string& directory) {
    const std::string path = table().path();
    const std::string backup = directory + kSystemsBackup;
    table().close();
    note("older layout with 5 fields: upgrading");
    std::string error;
    switch (files::copyNoReplace(path, backup, error)) {
    case files::CopyResult::Copied:
        note(std::string("old file kept as ") + kSystemsBackup);
        break;
    case files::CopyResult::TargetExists:
        // Our own copy from an upgrade that was cut short is the same file; anything else is an
        // older backup the user may still need.
        if (!files::sameContents(path, backup)) {
            const QString text =
                QString("%1 has the layout of an older version and was not upgraded, because %2 already "
                        "exists. Move %2 to another folder and start the program again.")
                    .arg(kSystemsFile, kSystemsBackup);
            note("not upgraded: " + text.toStdString());
            prompter_.message(text, core::Prompter::Icon::Warning);
            return false;
        }
        note(std::string(kSystemsBackup) + " already holds this file: finishing an interrupted upgrade");
        break;
    case files::CopyResult::Failed:
        reportEngineError(error);
        return false;
    }
    step("backup written");
    if (!rebuildFrom(backup, false)) return false;
    removeUpgradeLeftovers(directory);
    return openTable(true);
}

} // namespace qv::reftables
