/*
 * Defines the layout of the classes table (name, colour, priority), fills in the defaults of a new
 * record and stores a picked colour. A file with the older single field is upgraded by way of a
 * scratch copy: the old rows are copied out, the table is closed, and it is rebuilt from the copy.
 */
#include "reftables/classes_table.h"

#include "engine/file_io.h"

#include <charconv>

namespace qv::reftables {

const TableLayout& classesLayout() {
    static const TableLayout layout{
        kClassesFile,   {{"Class", 'C', 20, 0}, {"Color", 'N', 2, 0}, {"Priority", 'N', 2, 0}},
        "UPPER(Class)", true,
        "Error",        true};
    return layout;
}

// Blank text counts as position 0, and -1 marks text that is no valid position. " 3 " gives 3,
// while "3x" gives -1 because the parse stops before the end; from_chars skips no blanks itself,
// hence the trimming.
int colorPosition(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty()) return 0;
    int value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return -1;
    return value >= 0 && value < static_cast<int>(kColorNames.size()) ? value : -1;
}

ClassesTable::ClassesTable(core::Prompter& prompter) : ReferenceTable(classesLayout(), prompter) {
    table().afterInsert = [](engine::Table& t) {
        t.setInteger("Color", kNewClassColor);
        t.setString("Priority", "0");
    };
}

bool ClassesTable::pickColor(int position) {
    if (!isOpen()) return false;
    beginEdit(table());
    table().setInteger("Color", position);
    return table().Post();
}

bool ClassesTable::needsUpgrade() const {
    // A single field means that the file holds class names only, without Color and Priority.
    return table().fields().size() == 1;
}

void ClassesTable::removeUpgradeLeftovers(const std::string& directory) {
    // Once the 3-field file is in place, a copy left by an interrupted upgrade is of no use.
    files::removeTableFiles(directory + kClassesScratchCopy);
}

bool ClassesTable::upgrade(const std::string& directory) {
    const std::string copy = directory + kClassesScratchCopy;
    note("older layout with 1 field: upgrading");
    // The rebuild takes its rows from this copy, so it must be complete before the table is
    // closed.
    if (!table().CopyFile(copy)) {
        reportEngineError(table().lastError());
        return false;
    }
    table().close();
    step("copy written");
    if (!rebuildFrom(copy, true)) {
        files::removeTableFiles(copy);
        return false;
    }
    removeUpgradeLeftovers(directory);
    note(std::string(kClassesScratchCopy) + " removed");
    step("copy removed");
    return true;
}

} // namespace qv::reftables
