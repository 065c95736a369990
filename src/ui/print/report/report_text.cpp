/*
 * Builds a report as one HTML page or comma-separated text in memory, then writes it to a file in
 * one go. printedFields() reduces the layout to an ordered list of field indices, and
 * writeReportText() hands that list to htmlText() or csvText(). Each uses it for the heading line
 * and again for the rows, which keeps headings and values aligned. The file is opened only once
 * the whole text exists.
 */
#include "ui/print/report/report_text.h"

#include "core/text_codec.h"

#include <QSaveFile>

#include <algorithm>

namespace qv::print {

namespace {

// Quotes a value only when it holds a comma, a double quote or a line break; others pass
// unchanged. Inner quotes are doubled before the outer pair is added, since the outer pair must
// stay single: 5" pipe becomes "5"" pipe".
QString csvValue(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A field past the end of fieldNames gets a one-based name: with 14 names, field 14 is headed
// "Column 15". `field` must not be negative, which printedFields() ensures by dropping such items.
QString columnName(const ReportLayout& layout, int field) {
    return field < layout.fieldNames.size() ? layout.fieldNames[field]
                                            : QStringLiteral("Column %1").arg(field + 1);
}

// The program's text files are 8-bit with CR LF line ends; the page says its own character set.
QByteArray csvText(const ReportLayout& layout, const std::vector<int>& fields, ReportRows& rows,
                   long& count) {
    QStringList line;
    for (int f : fields)
        line << csvValue(columnName(layout, f));
    QByteArray out = QByteArray::fromStdString(core::toTable(line.join(QLatin1Char(','))));
    out += "\r\n";
    QStringList values;
    count = rows.count();
    for (long r = 0; r < count; ++r) {
        rows.values(r, values);
        line.clear();
        // value() gives an empty string for an index the row lacks, so a short row still has its
        // full number of commas.
        for (int f : fields)
            line << csvValue(values.value(f));
        out += QByteArray::fromStdString(core::toTable(line.join(QLatin1Char(','))));
        out += "\r\n";
    }
    return out;
}

QByteArray htmlText(const ReportLayout& layout, const std::vector<int>& fields, ReportRows& rows,
                    long& count) {
    // Escaped once for both uses: the single arg() call below fills every %1, in the title and in
    // the heading.
    const QString title = layout.title.toHtmlEscaped();
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                  "</head>\r\n<body>\r\n<h1>%1</h1>\r\n<table border=\"1\" "
                                  "cellspacing=\"0\" cellpadding=\"3\">\r\n<tr>")
                       .arg(title);
    for (int f : fields)
        page += QStringLiteral("<th>%1</th>").arg(columnName(layout, f).toHtmlEscaped());
    page += QStringLiteral("</tr>\r\n");
    QStringList values;
    count = rows.count();
    for (long r = 0; r < count; ++r) {
        rows.values(r, values);
        page += QStringLiteral("<tr>");
        for (int f : fields)
            page += QStringLiteral("<td>%1</td>").arg(values.value(f).toHtmlEscaped());
        page += QStringLiteral("</tr>\r\n");
    }
    page += QStringLiteral("</table>\r\n</body></html>\r\n");
    // The encoding has to agree with the charset named in the page's meta tag.
    return page.toUtf8();
}

} // namespace

// Sorts by exact `top`, then `left`, so an item at top 1 follows those at top 0 even if it lies
// further left. The sort is stable, so items at the same place keep their layout order, and a
// field placed twice is listed twice. The pointers refer into `layout`, which must not change
// meanwhile.
std::vector<int> printedFields(const ReportLayout& layout) {
    std::vector<const ReportItem*> items;
    for (const auto& item : layout.detail.items)
        if (item.enabled && item.field >= 0) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ReportItem* a, const ReportItem* b) {
        return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    std::vector<int> fields;
    for (const ReportItem* item : items)
        fields.push_back(item->field);
    return fields;
}

ReportTextOutcome writeReportText(const QString& path, ReportTextFormat format, const ReportLayout& layout,
                                  ReportRows& rows) {
    ReportTextOutcome outcome;
    const std::vector<int> fields = printedFields(layout);
    const QByteArray text = format == ReportTextFormat::Html ? htmlText(layout, fields, rows, outcome.rows)
                                                             : csvText(layout, fields, rows, outcome.rows);
    QSaveFile file(path);
    // The tests run in order, so commit() is reached only after every byte was accepted. Without a
    // commit QSaveFile drops its temporary file and leaves an existing file at `path` as it was.
    // The two-argument arg() keeps a "%2" inside the path from being taken for the placeholder.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        outcome.error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
    return outcome;
}

} // namespace qv::print
