// The printed Channel Manager report: fixed Channel, Frequency and Mode columns and six optional
// ones whose inclusion, place and width are kept in "Channel Manager Report".
#pragma once

#include "ui/print/report/report_renderer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::core {
class SettingsStore;
}
namespace qv::engine {
class Table;
}

namespace qv::print {

// Columns of the channel report's rows, in the order ChannelReportRows gives them.
enum ChannelColumn {
    kChChannel,
    kChFrequency,
    kChMode,
    kChAlphaTag,
    kChUser,
    kChClass,
    kChService,
    kChTone,
    kChLockOut,
    kChannelColumns
};

struct ChannelReportColumn {
    const char* name;    // in the settings keys: "Include <name>", "<name> Position", "<name> Width"
    const char* caption; // printed above the column
    ChannelColumn column;
    bool include;
    int position, width; // report pixels, 0 to 9999
};

struct ChannelReportSettings {
    // Alpha Tag, User, Class, Service, Tone, Lock Out, with their defaults.
    std::array<ChannelReportColumn, 6> columns = {{
        {"AlphaTag", "Alpha Tag", kChAlphaTag, true, 135, 60},
        {"User", "User", kChUser, true, 198, 85},
        {"Class", "Class", kChClass, true, 287, 85},
        {"Service", "Service", kChService, true, 380, 200},
        {"Tone", "Tone", kChTone, true, 584, 25},
        {"Lock Out", "Lock Out", kChLockOut, true, 616, 54},
    }};

    void load(const core::SettingsStore& settings);
    void save(core::SettingsStore& settings) const;
};

// The report with every optional column in its default place.
ReportLayout channelReportDesign();
// Moves each included column's caption and data to its position and width and enables them; an
// excluded column keeps its last place and is not printed.
void PrepToPrint(ReportLayout& report, const ChannelReportSettings& settings);

// The channels of `table` it shows, in its current order, as the report prints them: frequency with
// four decimals, tone with one, "True"/"False" for the lock-out.
class ChannelReportRows : public ReportRows {
  public:
    explicit ChannelReportRows(engine::Table& table);
    long count() override { return long(records_.size()); }
    void values(long index, QStringList& out) override;

  private:
    engine::Table& table_;
    std::vector<uint32_t> records_;
    std::vector<int> fields_;
};

} // namespace qv::print
