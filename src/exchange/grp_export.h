// The *GRP.TXT group file of the decoder program trunker.exe: one line per talkgroup with its ID in
// hexadecimal, a colour, a priority and the channel name as alpha tag.
#pragma once

#include "core/prompter.h"
#include "core/settings_store.h"
#include "exchange/export_run.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::engine {
class Table;
}

namespace qv::exchange {

inline constexpr const char* kGrpSection = "*GRP.TXT Export";
inline constexpr int kFallbackColor = 7; // WHITE
inline constexpr int kFallbackPriority = 9;

struct GrpOptions {
    int colorSource = 0;    // 0 classes, 1 Custom #, 2 Custom Text, 3 white for all; other: fallback
    int prioritySource = 0; // 0 classes, 1 Custom #, 2 Custom Text, 3 zero for all; other: fallback
    bool exportIdAsDecimal = true;

    // "Color Source" and "Priority Source" as the program holds them, "Export ID As Decimal" from
    // the store (yes when absent).
    static GrpOptions read(const core::SettingsStore& settings);
};

// What a record contributes to colour and priority.
struct GrpSources {
    std::optional<std::pair<int, int>> classColorPriority; // the class's record, when found
    std::string customNum;                                 // text form, empty when empty
    std::string customText;
};
std::pair<int, int> grpColorPriority(const GrpOptions& options, const GrpSources& sources);

// One line without its line end; none when the talkgroup text is no whole integer.
std::optional<std::string> grpLine(std::string_view talkgroup, std::string_view channelName, int color,
                                   int priority, bool exportIdAsDecimal);

// Writes every record of the current view of `talkgroups` (its order and filter) to `path`.
// `classes` may be null or closed: every class is then unknown.
ExportResult ExportGrpTxt(engine::Table& talkgroups, engine::Table* classes, const GrpOptions& options,
                          const QString& path, core::Prompter& prompter);

} // namespace qv::exchange
