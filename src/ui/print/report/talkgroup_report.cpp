/*
 * Describes the talkgroup report and feeds it with table records. talkgroupReportDesign() places
 * the captions and data items, and PrepToPrint() then moves and enables the optional ones to suit
 * the options. TalkgroupReportRows supplies the values. The TalkgroupColumn order ties both halves
 * together: an item's field is a position in the list that values() fills.
 */
#include "ui/print/report/talkgroup_report.h"

#include "engine/table.h"
#include "ui/print/report/field_print_text.h"

namespace qv::print {

namespace {

// Table field names, one per TalkgroupColumn and in the same order; the constructor resolves them
// by position, so a new column needs its entry at the matching place here.
const char* const kFieldNames[kTalkgroupColumns] = {
    "System",    "Talkgroup", "CH_Name",   "User", "Class",   "Service", "Notes",
    "CustomTXT", "CustomNum", "CustomLog", "Bank", "Channel", "Lockout", "Date"};

// The seven items of the extra detail line and their captions, left to right.
struct ExtraColumn {
    TalkgroupColumn column;
    const char* caption;
    int left;
};
// Each `left` also bounds the item before it, as these items have no width of their own: Custom #
// runs from 200 to 267, which leaves it 67 pixels.
const ExtraColumn kExtra[] = {{kCustomText, "Custom Text", 0},
                              {kCustomNumber, "Custom #", 200},
                              {kCustomLogic, "Custom Logic", 267},
                              {kBank, "Bank", 335},
                              {kChannel, "Channel", 389},
                              {kLockout, "Lockout", 439},
                              {kDate, "Date", 510}};

// `field` stays -1, by which isOptional() tells captions from data items.
ReportItem caption(const char* text, int left, int top) {
    ReportItem item;
    item.caption = QString::fromLatin1(text);
    item.left = left;
    item.top = top;
    item.underline = true;
    return item;
}

ReportItem data(TalkgroupColumn column, int left, int top) {
    ReportItem item;
    item.field = column;
    item.left = left;
    item.top = top;
    return item;
}

// Data items are recognised by field, so they may be moved freely. Captions are recognised by
// standing on the second header line, so their `top` must not be changed. The range test relies on
// kCustomText to kDate being consecutive in the enum and covering just the extra line.
bool isOptional(const ReportItem& item) {
    return item.field == kNotes || (item.field >= kCustomText && item.field <= kDate) ||
           (item.field < 0 && item.top >= 18);
}

} // namespace

ReportLayout talkgroupReportDesign() {
    ReportLayout report;
    report.title = QStringLiteral("Quorvane for Windows Report");
    report.pageHeaderHeight = 28;
    const struct {
        TalkgroupColumn column;
        const char* caption;
        int left;
    } main[] = {{kSystem, "System", 0}, {kTalkgroup, "Talkgroup", 96}, {kChName, "Ch. Name", 160},
                {kUser, "User", 230},   {kClass, "Class", 335},        {kService, "Service", 460}};
    for (const auto& c : main) {
        report.columnHeader.items.push_back(caption(c.caption, c.left, 0));
        report.detail.items.push_back(data(c.column, c.left, 0));
    }
    // A top of 200 lies below the 54-pixel band; PrepToPrint() gives the optional items their real
    // line.
    report.detail.items.push_back(data(kNotes, 0, 200));
    for (const auto& e : kExtra) {
        report.columnHeader.items.push_back(caption(e.caption, e.left, 18));
        report.detail.items.push_back(data(e.column, e.left, 200));
    }
    report.columnHeader.height = 36;
    report.detail.height = 54;
    report.fieldNames = {"System",      "Talkgroup", "Ch. Name",     "User", "Class",   "Service", "Notes",
                         "Custom Text", "Custom #",  "Custom Logic", "Bank", "Channel", "Lockout", "Date"};
    return report;
}

// Sets heights, places and enabled flags anew, so it can be run again on the same layout with
// other options. With both options the detail band grows 18, 36, 54, with notes at 18 and the
// extra line at 36. With the extra line alone it stops at 36 and that line moves up to 18.
void PrepToPrint(ReportLayout& report, const TalkgroupReportOptions& options) {
    auto& detail = report.detail;
    auto& header = report.columnHeader;
    detail.height = 18;
    header.height = 18;
    for (auto& item : detail.items) {
        if (item.field == kNotes) item.enabled = options.notes;
        if (isOptional(item)) item.top = 200; // below the band, out of the way
    }
    if (options.notes) {
        detail.height += 18;
        for (auto& item : detail.items)
            if (item.field == kNotes) item.top = 18;
    }
    // Notes are left out here because isOptional() covers them too, and they follow their own
    // option.
    for (auto& item : detail.items)
        if (item.field != kNotes && isOptional(item)) item.enabled = options.extra;
    for (auto& item : header.items)
        if (isOptional(item)) item.enabled = options.extra;
    if (options.extra) {
        header.height = 36;
        detail.height += 18;
        // The height already includes the extra line, so its top is one line above the bottom of
        // the band.
        for (auto& item : detail.items)
            if (item.field != kNotes && isOptional(item)) item.top = detail.height - 18;
    }
}

ReportLayout talkgroupReportLayout(const TalkgroupReportOptions& options) {
    ReportLayout report = talkgroupReportDesign();
    PrepToPrint(report, options);
    return report;
}

// The record list is taken once, here, so count() and the order stay fixed for the object's life.
// The table is held by reference and must outlive it.
TalkgroupReportRows::TalkgroupReportRows(engine::Table& table)
    : table_(table), records_(table.visibleRecords()) {
    for (const char* name : kFieldNames)
        fields_.push_back(table.fieldIndex(name));
}

// `index` must be below count(); it is not checked. The list gets one entry per column whatever
// happens: a field the table lacks, or a record without data, gives an empty string, so later
// columns keep their positions.
void TalkgroupReportRows::values(long index, QStringList& out) {
    out.clear();
    const uint8_t* record = table_.recordData(records_[size_t(index)]);
    for (int field : fields_)
        out << (field >= 0 && record ? printText(table_.fields()[size_t(field)], record) : QString());
}

} // namespace qv::print
