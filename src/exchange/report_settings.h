// The HTML report's settings: read once when the main window is created, changed only by the
// HTML settings window, used by every export of the report.
#pragma once

#include "core/settings_store.h"

#include <QString>
#include <array>

namespace qv::exchange {

inline constexpr const char* kReportSection = "Report Settings";

struct ReportSettings {
    QString backgroundColor = "C0C0C0", textColor = "000000", linkColor = "0000FF",
            visitedLinkColor = "800080";
    QString fontFace;
    QString title1 = "Quorvane for Windows Report", title2;
    int heading1 = 1, heading2 = 2;
    bool includeDate = true, includeSystemInformation = true, includeFrequencies = true,
         includeTableOfContents = true, includeColumnHeaders = true, includeNotes = false;
    // Extra columns: Custom Text, Custom Number, Custom Check, Bank, Channel, Lock Out, Date.
    enum Extra { CustomText, CustomNumber, CustomCheck, Bank, Channel, Lockout, DateField, ExtraCount };
    std::array<bool, ExtraCount> includeExtra{};
    QString customChecked = "True", customUnchecked = "False", lockoutChecked = "LO", lockoutUnchecked;
    // Frequency table: Ch. #, Frequency, Callsign, Location, Notes.
    std::array<int, 5> frequencyWidths{50, 100, 100, 200, 300};
    // Talkgroup table: Talkgroup/Fleet, Ch. Name, User, Class, Service.
    std::array<int, 5> talkgroupWidths{75, 75, 100, 100, 250};
    std::array<int, ExtraCount> extraWidths{250, 100, 25, 50, 50, 25, 75};

    // Colours are held as at most 6 characters and the check texts as at most 5, also when the store
    // holds more.
    void load(const core::SettingsStore& store);
    void save(core::SettingsStore& store) const;
    bool operator==(const ReportSettings&) const = default;

    static const std::array<const char*, ExtraCount>& extraKeys();      // "Include Custom Text"...
    static const std::array<const char*, 5>& frequencyWidthKeys();      // "FChannelWidth"...
    static const std::array<const char*, 5>& talkgroupWidthKeys();      // "TTalkgroupWidth"...
    static const std::array<const char*, ExtraCount>& extraWidthKeys(); // "ECustomTextWidth"...
};

} // namespace qv::exchange
