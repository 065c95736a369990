/*
 * Defines the channel report's columns, applies the user's choice to them and supplies the row
 * texts. channelReportDesign() builds a heading and a data item per column, and PrepToPrint() then
 * switches, moves and resizes the optional ones. ChannelReportRows delivers the texts in
 * ChannelColumn order, which is what ties a data item to its value: the item's field number is the
 * index into the row.
 */
#include "ui/print/report/channel_report.h"

#include "core/settings_store.h"
#include "engine/table.h"
#include "engine/value_text.h"
#include "ui/print/report/field_print_text.h"

#include <algorithm>

namespace qv::print {

namespace {

const QString kSection = QStringLiteral("Channel Manager Report");

// Table field names in ChannelColumn order, since values() looks them up by column number.
const char* const kFieldNames[kChannelColumns] = {"Channel", "Frequency", "Mode", "AlphaTag", "User",
                                                  "Class",   "Service",   "Tone", "ChannelLO"};

// With a caption this makes a heading: field -1, underlined and left-aligned. With a null caption
// it makes a data item that prints the row value numbered `column`.
ReportItem item(ChannelColumn column, const char* caption, int left, int width, Qt::Alignment alignment) {
    ReportItem i;
    i.field = caption ? -1 : column;
    i.caption = caption ? QString::fromLatin1(caption) : QString();
    i.underline = caption != nullptr;
    i.left = left;
    i.width = width;
    i.alignment = caption ? Qt::AlignLeft : alignment;
    return i;
}

// The caption and the data item of a column, identified by the data item's field.
void place(ReportBand& band, ChannelColumn column, const ChannelReportColumn& c) {
    for (auto& i : band.items) {
        // Headings have field -1 and are found by caption; data items have an empty caption and
        // are found by field.
        if (i.field != column && i.caption != QLatin1String(c.caption)) continue;
        i.left = c.position;
        i.width = c.width;
    }
}

} // namespace

void ChannelReportSettings::load(const core::SettingsStore& settings) {
    for (auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        // The present value serves as the default, so a missing key leaves it as it is.
        c.include = settings.ReadBool(kSection, "Include " + name, c.include);
        // Out-of-range numbers are pulled to the nearest limit: 12000 becomes 9999 and -5 becomes
        // 0.
        c.position = std::clamp(settings.ReadInteger(kSection, name + " Position", c.position), 0, 9999);
        c.width = std::clamp(settings.ReadInteger(kSection, name + " Width", c.width), 0, 9999);
    }
}

void ChannelReportSettings::save(core::SettingsStore& settings) const {
    const core::SettingsBatch batch(settings);
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        settings.WriteBool(kSection, "Include " + name, c.include);
        settings.WriteInteger(kSection, name + " Position", c.position);
        settings.WriteInteger(kSection, name + " Width", c.width);
    }
}

ReportLayout channelReportDesign() {
    ReportLayout report;
    report.title = QStringLiteral("Quorvane for Windows Channel Report");
    report.columnHeader.height = 21;
    report.detail.height = 24;
    struct Fixed {
        ChannelColumn column;
        const char* caption;
        int left, width;
        Qt::Alignment alignment;
    };
    // Mode has width 0, which lets the renderer extend it to the next enabled item. With Alpha Tag
    // at 135 it ends at 131 and is 27 wide; with Alpha Tag excluded and User at 198 it is 90 wide.
    const Fixed fixed[] = {{kChChannel, "Channel", 0, 40, Qt::AlignRight},
                           {kChFrequency, "Frequency", 48, 52, Qt::AlignRight},
                           {kChMode, "Mode", 104, 0, Qt::AlignLeft}};
    for (const auto& f : fixed) {
        report.columnHeader.items.push_back(item(f.column, f.caption, f.left, f.width, f.alignment));
        report.detail.items.push_back(item(f.column, nullptr, f.left, f.width, f.alignment));
    }
    // A fresh settings object supplies the default places, not the stored ones.
    for (const auto& c : ChannelReportSettings().columns) {
        const Qt::Alignment alignment = c.column == kChTone ? Qt::AlignRight : Qt::AlignLeft;
        report.columnHeader.items.push_back(item(c.column, c.caption, c.position, c.width, alignment));
        report.detail.items.push_back(item(c.column, nullptr, c.position, c.width, alignment));
    }
    report.fieldNames = {"Channel", "Frequency", "Mode", "Alpha Tag", "User",
                         "Class",   "Service",   "Tone", "Lock Out"};
    return report;
}

void PrepToPrint(ReportLayout& report, const ChannelReportSettings& settings) {
    // The fixed columns are not in the settings, so neither their field numbers nor their captions
    // match and they stay as designed.
    for (const auto& c : settings.columns) {
        for (ReportBand* band : {&report.columnHeader, &report.detail})
            for (auto& i : band->items)
                if (i.field == c.column || i.caption == QLatin1String(c.caption)) i.enabled = c.include;
        if (!c.include) continue;
        place(report.columnHeader, c.column, c);
        place(report.detail, c.column, c);
    }
}

// The record list is taken once here, so count() and the row order hold for the whole report.
ChannelReportRows::ChannelReportRows(engine::Table& table) : table_(table), records_(table.visibleRecords()) {
    for (const char* name : kFieldNames)
        fields_.push_back(table.fieldIndex(name));
}

void ChannelReportRows::values(long index, QStringList& out) {
    out.clear();
    const uint8_t* record = table_.recordData(records_[size_t(index)]);
    for (int c = 0; c < kChannelColumns; ++c) {
        const int field = fields_[size_t(c)];
        // A field the table lacks or a missing record still adds an empty text, because skipping
        // it would shift later values into the wrong columns.
        if (field < 0 || !record) {
            out << QString();
            continue;
        }
        const engine::FieldDef& f = table_.fields()[size_t(field)];
        if (c == kChFrequency || c == kChTone) {
            // The window's display formats: "###.0000" and "###.0"; no tone prints nothing.
            if (engine::valueText(f, record).empty()) {
                out << QString();
                continue;
            }
            const double v = engine::valueFloat(f, record);
            // A frequency of 155.25 prints as 155.2500 and a tone of 100 as 100.0; a zero tone is
            // left empty, while a zero frequency prints 0.0000.
            out << (c == kChTone && v == 0 ? QString() : QString::number(v, 'f', c == kChTone ? 1 : 4));
        } else {
            out << printText(f, record);
        }
    }
}

} // namespace qv::print
