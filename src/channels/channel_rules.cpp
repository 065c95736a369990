/*
 * Hooks the bank table's events so that new rows start with defaults and remembered values, and
 * posts with an unsuitable frequency are refused. Values flow in a circle: afterPost stores the
 * checked items of a posted row in a memory shared by the whole process, and afterInsert puts them
 * into the next new row. The check marks live in the settings and are cached in checked_.
 */
#include "channels/channel_rules.h"

#include "channels/bank_file.h"
#include "channels/channel_values.h"
#include "engine/field.h"

namespace qv::channels {

namespace {
struct ItemText {
    const char* key;
    const char* caption;
};
// Indexed by EasyAddItem, so the entries must follow the order of that enum. The key names the
// check mark in the settings, and the ampersand in a caption marks its shortcut letter.
constexpr ItemText kItems[kEasyAddItemCount] = {
    {"CalculateNextChannel", "&Calculate Next Channel"},
    {"RememberMode1", "Remember Mode"},
    {"RememberTone1", "Remember Tone"},
    {"RememberAlphaTag1", "Remember Alpha Tag"},
    {"RememberLockOut1", "Remember Lock Out"},
    {"RememberDelay1", "Remember Delay"},
    {"RememberTrunked1", "Remember Trunked"},
    {"RememberAttenuate1", "Remember Attenuate"},
    {"RememberRecord1", "Remember Record"},
    {"RememberBeepAlert1", "Remember Beep Alert"},
    {"RememberStepSize1", "Remember Step Size"},
    {"RememberUser1", "Remember User"},
    {"RememberClass1", "Remember Class"},
    {"RememberService1", "Remember Service"},
};

// Remembered texts pass between QString and table bytes as Latin-1, one byte per character in both
// directions.
std::string bytes(const QString& s) {
    return s.toLatin1().toStdString();
}
QString text(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}
} // namespace

const char* easyAddKey(EasyAddItem item) {
    return kItems[item].key;
}
const char* easyAddCaption(EasyAddItem item) {
    return kItems[item].caption;
}

// One instance serves every ChannelRules object and lasts until the program ends; the values
// themselves are not written to the settings here.
EasyAddMemory& easyAddMemory() {
    static EasyAddMemory memory;
    return memory;
}

ChannelRules::ChannelRules(core::SettingsStore& settings) : settings_(settings) {
    reloadChecks();
}

void ChannelRules::reloadChecks() {
    for (int i = 0; i < kEasyAddItemCount; ++i)
        checked_[i] = settings_.ReadBool("Channel Manager", kItems[i].key, false);
}

// Cache and settings are changed together, so a later reloadChecks finds the same state.
void ChannelRules::setChecked(EasyAddItem item, bool on) {
    checked_[item] = on;
    settings_.WriteBool("Channel Manager", kItems[item].key, on);
}

// Three of the callbacks hold this object's address, so it must outlive their use by the table.
void ChannelRules::attach(engine::Table& table) {
    // A frequency no scanner channel can hold is refused before it is stored; every path that
    // posts (grid, imports, command line) reports the refusal as it reports any bad value.
    table.beforePost = [](engine::Table& t) {
        // Only channel rows are tested. Throwing, instead of returning false, carries the channel
        // and frequency text to whoever posts.
        if (isChannelRow(t) && !fitsScannerChannel(t.getFloat("Frequency")))
            throw engine::EngineError(
                frequencyTooHighText(int(t.getInteger("Channel")), t.getFloat("Frequency")).toStdString());
        return true;
    };
    table.afterInsert = [this](engine::Table& t) { afterInsert(t); };
    table.afterPost = [this](engine::Table& t) { afterPost(t); };
    table.afterDelete = [this](engine::Table&) {
        // During a mass change the pack is left to that operation, which still needs its record
        // numbers.
        if (!massChange && packAfterDelete) packAfterDelete();
    };
}

void ChannelRules::afterInsert(engine::Table& t) {
    // While busy is set, neither this nor afterPost does anything, so rows can be written without
    // defaults and without altering the memory.
    if (busy) return;
    // The defaults come first because the checked items below overwrite some of them, such as the
    // delay amount of 2.
    for (const char* f : {"Trunked", "Delay", "ChannelLO", "BankLO", "Attenuate", "CustomLog", "SelectEnab",
                          "Tape", "BeepAlert"})
        t.setBool(f, false);
    t.setFloat("StepSize", 0);
    t.setInteger("DelayAmt", 2);
    const EasyAddMemory& m = easyAddMemory();
    // After a row with channel 21 was posted, the next new row gets 22.
    if (checked_[CalculateNextChannel]) t.setInteger("Channel", m.channel + 1);
    if (checked_[RememberMode]) t.setString("Mode", bytes(m.mode));
    if (checked_[RememberTone]) t.setFloat("Tone", m.tone);
    if (checked_[RememberLockOut]) t.setBool("ChannelLO", m.lockout);
    if (checked_[RememberTrunked]) t.setBool("Trunked", m.trunked);
    if (checked_[RememberAttenuate]) t.setBool("Attenuate", m.attenuate);
    if (checked_[RememberRecord]) t.setBool("Tape", m.record);
    if (checked_[RememberBeepAlert]) t.setBool("BeepAlert", m.beepAlert);
    if (checked_[RememberDelay]) {
        t.setBool("Delay", m.delay);
        t.setInteger("DelayAmt", m.delayAmount);
    }
    if (checked_[RememberAlphaTag]) t.setString("AlphaTag", bytes(m.alphaTag));
    if (checked_[RememberStepSize]) t.setFloat("StepSize", m.step);
    if (checked_[RememberUser]) t.setString("User", bytes(m.user));
    if (checked_[RememberClass]) t.setString("Class", bytes(m.cls));
    if (checked_[RememberService]) t.setString("Service", bytes(m.service));
    // Called last, so the handler finds the row already filled in.
    if (onInserted) onInserted();
}

// Only checked items are stored, so an unchecked one keeps its older value in the memory. Inserted
// and edited rows are not told apart here.
void ChannelRules::afterPost(engine::Table& t) {
    if (busy) return;
    EasyAddMemory& m = easyAddMemory();
    if (checked_[CalculateNextChannel]) m.channel = int(t.getInteger("Channel"));
    if (checked_[RememberMode]) m.mode = text(t.getString("Mode"));
    if (checked_[RememberTone]) m.tone = t.getFloat("Tone");
    if (checked_[RememberAlphaTag]) m.alphaTag = text(t.getString("AlphaTag"));
    if (checked_[RememberLockOut]) m.lockout = t.getBool("ChannelLO");
    // The switch and the amount share one check mark and are stored and restored as a pair.
    if (checked_[RememberDelay]) {
        m.delay = t.getBool("Delay");
        m.delayAmount = int(t.getInteger("DelayAmt"));
    }
    if (checked_[RememberTrunked]) m.trunked = t.getBool("Trunked");
    if (checked_[RememberAttenuate]) m.attenuate = t.getBool("Attenuate");
    if (checked_[RememberRecord]) m.record = t.getBool("Tape");
    if (checked_[RememberBeepAlert]) m.beepAlert = t.getBool("BeepAlert");
    if (checked_[RememberStepSize]) m.step = t.getFloat("StepSize");
    if (checked_[RememberUser]) m.user = text(t.getString("User"));
    if (checked_[RememberClass]) m.cls = text(t.getString("Class"));
    if (checked_[RememberService]) m.service = text(t.getString("Service"));
}

} // namespace qv::channels
