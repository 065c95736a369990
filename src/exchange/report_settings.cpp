/*
 * Reads the report's settings from one section of a store and writes them back. Tables pair each
 * key with the member it belongs to, by member pointer or by array position, and load and save
 * walk the same tables so that both use the same keys. Only the two heading settings are named
 * separately in each.
 */
#include "exchange/report_settings.h"

namespace qv::exchange {

// Position i here and in extraWidthKeys, includeExtra and extraWidths is the enum Extra value i,
// so all of them must keep one order. A new enum value without a key here compiles but leaves a
// null pointer at the end of the array.
const std::array<const char*, ReportSettings::ExtraCount>& ReportSettings::extraKeys() {
    static const std::array<const char*, ExtraCount> k = {
        "Include Custom Text", "Include Custom Number", "Include Custom Check", "Include Bank",
        "Include Channel",     "Include Lock Out",      "Include Date Field"};
    return k;
}
// Key i belongs to frequencyWidths[i]; swapping two keys would put stored widths on the wrong
// columns.
const std::array<const char*, 5>& ReportSettings::frequencyWidthKeys() {
    static const std::array<const char*, 5> k = {"FChannelWidth", "FFrequencyWidth", "FCallSignWidth",
                                                 "FLocationWidth", "FNotesWidth"};
    return k;
}
const std::array<const char*, 5>& ReportSettings::talkgroupWidthKeys() {
    static const std::array<const char*, 5> k = {"TTalkgroupWidth", "TChannelNameWidth", "TUserWidth",
                                                 "TClassWidth", "TServiceWidth"};
    return k;
}
const std::array<const char*, ReportSettings::ExtraCount>& ReportSettings::extraWidthKeys() {
    static const std::array<const char*, ExtraCount> k = {
        "ECustomTextWidth", "ECustomNumberWidth", "ECustomCheckWidth", "EBankWidth",
        "EChannelWidth",    "ELockoutWidth",      "EDateWidth"};
    return k;
}

namespace {

// The member pointer lets one loop handle these on/off settings: a row added to kFlags is both
// loaded and saved.
struct Flag {
    const char* key;
    bool ReportSettings::*member;
};
const Flag kFlags[] = {{"Include Date", &ReportSettings::includeDate},
                       {"Include System Information", &ReportSettings::includeSystemInformation},
                       {"Include Frequencies", &ReportSettings::includeFrequencies},
                       {"Include Table of Contents", &ReportSettings::includeTableOfContents},
                       {"Include Column Headers", &ReportSettings::includeColumnHeaders},
                       {"Include Notes", &ReportSettings::includeNotes}};

struct Text {
    const char* key;
    QString ReportSettings::*member;
    // Applied by load only; save writes the member at whatever length it has.
    int capacity; // 0: any length
};
const Text kTexts[] = {{"Background Color", &ReportSettings::backgroundColor, 6},
                       {"Text Color", &ReportSettings::textColor, 6},
                       {"Link Color", &ReportSettings::linkColor, 6},
                       {"Visited Link Color", &ReportSettings::visitedLinkColor, 6},
                       {"Font Face", &ReportSettings::fontFace, 0},
                       {"Title String 1", &ReportSettings::title1, 0},
                       {"Title String 2", &ReportSettings::title2, 0},
                       {"Custom Checked", &ReportSettings::customChecked, 5},
                       {"Custom UnChecked", &ReportSettings::customUnchecked, 5},
                       {"Lockout Checked", &ReportSettings::lockoutChecked, 5},
                       {"Lockout UnChecked", &ReportSettings::lockoutUnchecked, 5}};

} // namespace

void ReportSettings::load(const core::SettingsStore& s) {
    // Supplies the in-class initial values as fallbacks, so the result does not depend on what
    // this object held before.
    const ReportSettings defaults;
    for (const Text& t : kTexts) {
        QString v = s.ReadString(kReportSection, t.key, defaults.*t.member);
        // A stored "FF00FF00" becomes "FF00FF"; shorter text is left alone. Capacity 0 must skip
        // this, since truncating to 0 would empty the font face and the titles.
        if (t.capacity > 0) v.truncate(t.capacity);
        this->*t.member = v;
    }
    heading1 = s.ReadInteger(kReportSection, "Heading 1", defaults.heading1);
    heading2 = s.ReadInteger(kReportSection, "Heading 2", defaults.heading2);
    for (const Flag& f : kFlags)
        this->*f.member = s.ReadBool(kReportSection, f.key, defaults.*f.member);
    for (int i = 0; i < ExtraCount; ++i)
        includeExtra[i] = s.ReadBool(kReportSection, extraKeys()[i], false);
    // One loop serves both tables because each has 5 columns; if one gains a column, the loops
    // here and in save must be split.
    for (int i = 0; i < 5; ++i) {
        frequencyWidths[i] =
            s.ReadInteger(kReportSection, frequencyWidthKeys()[i], defaults.frequencyWidths[i]);
        talkgroupWidths[i] =
            s.ReadInteger(kReportSection, talkgroupWidthKeys()[i], defaults.talkgroupWidths[i]);
    }
    for (int i = 0; i < ExtraCount; ++i)
        extraWidths[i] = s.ReadInteger(kReportSection, extraWidthKeys()[i], defaults.extraWidths[i]);
}

// Writes every setting, including those still at their defaults, so a default changed in the code
// later does not affect a store already saved.
void ReportSettings::save(core::SettingsStore& s) const {
    for (const Text& t : kTexts)
        s.WriteString(kReportSection, t.key, this->*t.member);
    s.WriteInteger(kReportSection, "Heading 1", heading1);
    s.WriteInteger(kReportSection, "Heading 2", heading2);
    for (const Flag& f : kFlags)
        s.WriteBool(kReportSection, f.key, this->*f.member);
    for (int i = 0; i < ExtraCount; ++i)
        s.WriteBool(kReportSection, extraKeys()[i], includeExtra[i]);
    for (int i = 0; i < 5; ++i) {
        s.WriteInteger(kReportSection, frequencyWidthKeys()[i], frequencyWidths[i]);
        s.WriteInteger(kReportSection, talkgroupWidthKeys()[i], talkgroupWidths[i]);
    }
    for (int i = 0; i < ExtraCount; ++i)
        s.WriteInteger(kReportSection, extraWidthKeys()[i], extraWidths[i]);
}

} // namespace qv::exchange
