// The printed talkgroup report: its page, its bands and the records of the main window's view.
#pragma once

#include "ui/print/report/report_renderer.h"

#include <cstdint>
#include <vector>

namespace qv::engine {
class Table;
}

namespace qv::print {

// Columns of the talkgroup report's rows, in the order TalkgroupReportRows gives them.
enum TalkgroupColumn {
    kSystem,
    kTalkgroup,
    kChName,
    kUser,
    kClass,
    kService,
    kNotes,
    kCustomText,
    kCustomNumber,
    kCustomLogic,
    kBank,
    kChannel,
    kLockout,
    kDate,
    kTalkgroupColumns
};

struct TalkgroupReportOptions {
    bool notes = false; // "Print Notes": the record's notes on a line of their own
    bool extra = false; // "Print Extra Detail Line": custom fields, bank, channel, lock-out, date
};

// The report as designed, every optional item in place but before PrepToPrint arranges it.
ReportLayout talkgroupReportDesign();
// Arranges the detail and column header bands for the two options: 18 pixels a line, the notes line
// first, the extra line below it, the optional items disabled when their option is off.
void PrepToPrint(ReportLayout& report, const TalkgroupReportOptions& options);
// talkgroupReportDesign() arranged by PrepToPrint().
ReportLayout talkgroupReportLayout(const TalkgroupReportOptions& options);

// The records `table` shows (its filter and deleted-record setting) in its current order, each field
// in its printed text form (numbers shortest, logicals "True"/"False", dates MM/DD/YYYY).
class TalkgroupReportRows : public ReportRows {
  public:
    explicit TalkgroupReportRows(engine::Table& table);
    long count() override { return long(records_.size()); }
    void values(long index, QStringList& out) override;

  private:
    engine::Table& table_;
    std::vector<uint32_t> records_;
    std::vector<int> fields_; // table field index of each column, -1 when the table lacks it
};

} // namespace qv::print
