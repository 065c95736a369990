#include "reftables/frequencies_table.h"

#include <algorithm>

namespace qv::reftables {

const TableLayout& frequenciesLayout() {
    static const TableLayout layout{kFrequenciesFile,
                                    {{"System", 'C', 20, 0},
                                     {"Channel", 'N', 5, 0},
                                     {"Frequency", 'N', 9, 4},
                                     {"CallSign", 'C', 10, 0},
                                     {"Control", 'L', 1, 0},
                                     {"Notes", 'C', 80, 0},
                                     {"Location", 'C', 20, 0}},
                                    "UPPER(System)+STR(Channel,5,0)+STR(Frequency,9,5)",
                                    false,
                                    "",
                                    false};
    return layout;
}

std::string systemFilterExpression(const std::string& listText) {
    const std::string s = listText == kAllEntry ? std::string() : listText;
    return "SYSTEM=\"" + s + "\"";
}

FrequenciesTable::FrequenciesTable(core::Prompter& prompter) : ReferenceTable(frequenciesLayout(), prompter) {
    table().beforeInsert = [this](engine::Table& t) { return beforeInsert(t); };
    table().afterInsert = [this](engine::Table& t) { afterInsert(t); };
    table().beforePost = [this](engine::Table& t) { return beforePost(t); };
}

bool FrequenciesTable::beforeInsert(engine::Table& t) {
    if (!hasCurrentRecord(t)) return true;     // nothing to remember: the last memory stays
    memory_.channel = t.getInteger("Channel"); // an empty channel reads as 0
    memory_.frequency = t.getFloat("Frequency");
    memory_.system = t.getString("System");
    memory_.callSign = t.getString("CallSign");
    memory_.notes = t.getString("Notes");
    memory_.location = t.getString("Location");
    return true;
}

void FrequenciesTable::afterInsert(engine::Table& t) {
    t.setString("System", memory_.system);
    t.setBool("Control", false);
    if (easyAdd.easyAdd) {
        t.setString("CallSign", memory_.callSign);
        t.setString("Notes", memory_.notes);
        t.setString("Location", memory_.location);
    }
    if (easyAdd.addFrequency) t.setFloat("Frequency", memory_.frequency + 1.0);
    if (easyAdd.addChannel) t.setInteger("Channel", memory_.channel + 1);
    if (!downloading_ && focusFrequency) focusFrequency();
}

bool FrequenciesTable::beforePost(engine::Table& t) {
    const std::string text = t.getString("Frequency");
    if (std::find(kMutualAidFrequencies.begin(), kMutualAidFrequencies.end(), text) ==
        kMutualAidFrequencies.end())
        return true;
    return prompter_.question(
        "You entered one of five national police mutual aid channels that is not a trunked "
        "frequency. Do you want to add it anyway?");
}

bool FrequenciesTable::applySystemFilter(const std::string& listText) {
    filterText_ = listText == kAllEntry ? std::string() : listText;
    return isOpen() && table().Query(systemFilterExpression(filterText_));
}

bool FrequenciesTable::pack() {
    const bool packed = ReferenceTable::pack();
    if (isOpen()) table().Query(systemFilterExpression(filterText_));
    return packed;
}

long FrequenciesTable::deleteAllInCurrentFilter() {
    if (!prompter_.question("Are you sure you want to delete all of these frequency records?")) return -1;
    if (!isOpen()) return 0;
    engine::Table& t = table();
    long deleted = 0;
    // One pack after the loop instead of one per record: the file ends the same, and the loop does
    // not rewrite the table once for every frequency it removes.
    packAfterDelete_ = false;
    try {
        t.First();
        prompter_.showStatus("Deleting...");
        for (;;) {
            if (!t.Eof() && hasCurrentRecord(t)) {
                t.Delete();
                ++deleted;
            }
            prompter_.processEvents();
            if (t.Eof() || !hasCurrentRecord(t) || t.QueryRecCount() == 0 || prompter_.cancelRequested())
                break;
        }
    } catch (...) {
        packAfterDelete_ = true;
        prompter_.hideStatus();
        throw;
    }
    packAfterDelete_ = true;
    prompter_.hideStatus();
    if (deleted > 0) ReferenceTable::pack();
    applySystemFilter(std::string());
    return deleted;
}

} // namespace qv::reftables
