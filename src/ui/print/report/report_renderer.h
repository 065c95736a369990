// A banded columnar report painted onto any paged device: a printer, the print preview or a PDF
// writer. Headless: it needs fonts, never a screen or a printer.
#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPagedPaintDevice;

namespace qv::print {

// Places and sizes are report pixels, 96 to the inch, as the reports are designed; the renderer
// scales them to the device.
struct ReportItem {
    QString caption; // the text of a caption; a data item leaves it empty
    int field = -1;  // a data item: index into the row's values
    int left = 0, top = 0;
    int width = 0; // 0: as wide as the text may grow, up to the next item on its line
    Qt::Alignment alignment = Qt::AlignLeft;
    bool underline = false;
    bool enabled = true; // a disabled item is neither printed nor in the way of others
};

struct ReportBand {
    int height = 0;
    std::vector<ReportItem> items;
};

struct ReportLayout {
    QString title; // centred in the page header, 16 point
    int pageHeaderHeight = 28;
    ReportBand columnHeader; // repeated on every page
    ReportBand detail;       // once per row; grows when a value wraps
    QString fontFamily = QStringLiteral("Arial");
    double pointSize = 8;
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    QMarginsF marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // The name of each field of a row, heading its column when the report is saved as text.
    QStringList fieldNames;
};

// The rows of a report, read twice: once to lay the pages out, once to paint them.
class ReportRows {
  public:
    virtual ~ReportRows() = default;
    virtual long count() = 0;
    // The text of every field of row `index` (0-based, in report order).
    virtual void values(long index, QStringList& out) = 0;
};

struct ReportOutcome {
    int pages = 0;
    bool cancelled = false;
};

// Paints the report: the title and page number on every page, the column header below it, then the
// rows, a row's lines never split across pages. `progress`, when given, is called as rows are painted
// with (rows done, rows in all) and stops the report when it returns false. Sets the device's page
// size, orientation and margins to the layout's.
ReportOutcome renderReport(QPagedPaintDevice& device, const ReportLayout& layout, ReportRows& rows,
                           const std::function<bool(long, long)>& progress = {});

} // namespace qv::print
