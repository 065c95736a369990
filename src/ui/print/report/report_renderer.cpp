/*
 * Lays out a report and paints it page by page on a paged device. renderReport() runs through the
 * rows twice: first to measure them and find where pages start, then to paint, since the footer
 * needs the page total. BandLayout works out columns and wrapped lines for one band, and Renderer
 * holds the fonts, scale and current row. Layout is computed in report pixels, 96 to the inch, and
 * turned into device pixels for measuring text and painting. Each row has to be laid out by
 * rowHeight() before paintRow() draws it.
 */
#include "ui/print/report/report_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace qv::print {

namespace {

// In report pixels: an item of width 0 before one at 135 ends at 131.
constexpr double kGap = 4;           // between an item that grows and the next one on its line
constexpr double kFooterHeight = 18; // the page number

// Greedy word wrap; a word wider than the column is cut where it must be, so no text runs into the
// next column.
QStringList wrapLines(const QFontMetricsF& fm, const QString& text, double width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of blanks collapse to one, as empty parts are skipped.
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) lines << line;
            QString rest = word;
            // A single character is kept even if it is wider than the column, so the loop ends.
            while (rest.size() > 1 && fm.horizontalAdvance(rest) > width) {
                qsizetype n = rest.size() - 1;
                // Looks for the longest piece that fits but settles for one character, so each
                // round shortens the rest.
                while (n > 1 && fm.horizontalAdvance(rest.left(n)) > width)
                    --n;
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            line = rest;
        }
        // Also adds the empty line of an empty paragraph, so blank lines in the text keep their
        // height.
        lines << line;
    }
    return lines;
}

// A number cut across lines reads as two values ("100." and "0"): it stays whole and overflows its
// column instead, a right-aligned one to the left.
bool isNumber(const QString& text) {
    // Allows one sign and one separator: 100.0 and -.5 count as numbers, but 1,234.5 does not and
    // may wrap.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*[.,]?[0-9]+$"));
    return number.match(text).hasMatch();
}

// One band worked out for one row: where each enabled item goes and what lines it prints.
struct PlacedItem {
    // Points into the report layout, which has to stay unchanged while it is rendered.
    const ReportItem* item;
    double width, top; // report pixels
    QStringList lines;
};

// Works out once what is the same for all rows, the enabled items, their widths and the lines they
// stand on; place() then adds what depends on a row's values. It keeps pointers to the band's
// items, so the band must outlive it and keep its items in place.
class BandLayout {
  public:
    BandLayout(const ReportBand& band, double bandWidth) : band_(band) {
        for (const auto& item : band.items)
            if (item.enabled) items_.push_back(&item);
        for (const ReportItem* item : items_) {
            double right = bandWidth;
            if (item->width > 0) {
                right = item->left + item->width;
            } else {
                // Only enabled items on the same line and further right limit the growth, so
                // excluding a column gives its room to the one before it.
                for (const ReportItem* other : items_)
                    if (other->top == item->top && other->left > item->left)
                        right = std::min(right, other->left - kGap);
            }
            // At least 8 wide, even when the next item begins almost at once.
            widths_.push_back(std::max(8.0, right - item->left));
        }
        for (const ReportItem* item : items_)
            tops_.push_back(item->top);
        // Each distinct top becomes one line of the band; sorted, so that lower_bound() can find
        // an item's line.
        std::sort(tops_.begin(), tops_.end());
        tops_.erase(std::unique(tops_.begin(), tops_.end()), tops_.end());
    }

    // Lays the band out for one row; returns its height, grown by any line whose values wrap.
    double place(const QStringList& values, const QFontMetricsF& fm, double scale,
                 std::vector<PlacedItem>& out) const {
        out.clear();
        // The metrics measure in device pixels, so the height is scaled back to report pixels.
        const double lineHeight = fm.height() / scale;
        std::vector<double> need(tops_.size(), 0);
        for (size_t i = 0; i < items_.size(); ++i) {
            const ReportItem* item = items_[i];
            PlacedItem placed{item, widths_[i], double(item->top), {}};
            // value() gives an empty text when the row has fewer values than the field number asks
            // for.
            const QString text = item->field >= 0 ? values.value(item->field) : item->caption;
            if (!text.isEmpty()) {
                // Captions stay on one line; values wrap inside their column.
                if (item->field < 0 || isNumber(text) ||
                    (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= widths_[i] * scale))
                    placed.lines << text;
                else
                    placed.lines = wrapLines(fm, text, widths_[i] * scale);
            }
            const size_t line =
                size_t(std::lower_bound(tops_.begin(), tops_.end(), item->top) - tops_.begin());
            // The tallest item decides the height its line needs.
            need[line] = std::max(need[line], double(placed.lines.size()) * lineHeight);
            out.push_back(std::move(placed));
        }
        // Each line of the band moves down by what the lines above it grew.
        std::vector<double> shift(tops_.size(), 0);
        double grown = 0;
        for (size_t l = 0; l < tops_.size(); ++l) {
            shift[l] = grown;
            // The room a line was designed with: up to the next top, or for the last line to the
            // bottom of the band, and at least 1.
            const double designed =
                (l + 1 < tops_.size() ? tops_[l + 1] : std::max(band_.height, tops_[l] + 1)) - tops_[l];
            // With a band 24 high, one item line at top 0 and text 16 high, two wrapped lines need
            // 32, so the band grows by 8 and place() returns 32.
            grown += std::max(0.0, need[l] - designed);
        }
        for (auto& placed : out) {
            const size_t line =
                size_t(std::lower_bound(tops_.begin(), tops_.end(), placed.item->top) - tops_.begin());
            placed.top += shift[line];
        }
        return band_.height + grown;
    }

  private:
    const ReportBand& band_;
    std::vector<const ReportItem*> items_;
    std::vector<double> widths_;
    std::vector<int> tops_;
};

// Holds what all pages share: the scale, the fonts and the two bands. A row passes through
// placed_, which rowHeight() fills and paintRow() draws.
class Renderer {
  public:
    Renderer(QPagedPaintDevice& device, const ReportLayout& layout)
        : device_(device), layout_(layout), scale_(device.logicalDpiX() / 96.0),
          bandWidth_(device.width() / scale_), pageHeight_(device.height() / scale_),
          data_(layout.fontFamily), caption_(layout.fontFamily), title_(layout.fontFamily),
          dataMetrics_(data_, &device), captionMetrics_(caption_, &device),
          header_(layout.columnHeader, bandWidth_), detail_(layout.detail, bandWidth_) {}

    // Must run before anything is measured: the constructor's metrics are from the fonts without
    // their final sizes, and metrics do not follow later font changes, so they are built again
    // here.
    void prepareFonts() {
        data_.setPointSizeF(layout_.pointSize);
        caption_.setPointSizeF(layout_.pointSize);
        caption_.setUnderline(true);
        title_.setPointSizeF(16);
        dataMetrics_ = QFontMetricsF(data_, &device_);
        captionMetrics_ = QFontMetricsF(caption_, &device_);
    }

    double headerHeight() {
        // A local list, so measuring the header leaves the row in placed_ alone.
        std::vector<PlacedItem> placed;
        return layout_.pageHeaderHeight + header_.place({}, captionMetrics_, scale_, placed);
    }

    double rowHeight(const QStringList& values) {
        return detail_.place(values, dataMetrics_, scale_, placed_);
    }

    // The page header (title and page number) and the column header; returns where rows start.
    double beginPage(QPainter& painter, int page, int pages) {
        painter.setFont(title_);
        const QFontMetricsF titleMetrics(title_, &device_);
        painter.drawText(QRectF(0, px(1), device_.width(), titleMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, layout_.title);
        painter.setFont(data_);
        // Uses the strip below bodyBottom(), which rows are kept out of when pages are divided.
        painter.drawText(QRectF(0, px(pageHeight_ - kFooterHeight), device_.width(), px(kFooterHeight)),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        std::vector<PlacedItem> placed;
        const double height = header_.place({}, captionMetrics_, scale_, placed);
        painter.setFont(caption_);
        paint(painter, placed, layout_.pageHeaderHeight, captionMetrics_);
        return layout_.pageHeaderHeight + height;
    }

    // Draws the row last given to rowHeight(), starting at `top` in report pixels.
    void paintRow(QPainter& painter, double top) {
        painter.setFont(data_);
        paint(painter, placed_, top, dataMetrics_);
    }

    double bodyBottom() const { return pageHeight_ - kFooterHeight; }

  private:
    double px(double v) const { return v * scale_; }

    void paint(QPainter& painter, const std::vector<PlacedItem>& placed, double bandTop,
               const QFontMetricsF& fm) {
        const double lineHeight = fm.height();
        for (const auto& item : placed) {
            // drawText() at a point takes the baseline, so the ascent is added to the line's top.
            double y = px(bandTop + item.top) + fm.ascent();
            for (const QString& line : item.lines) {
                double x = px(item.item->left);
                if (item.item->alignment & Qt::AlignRight)
                    x += px(item.width) - fm.horizontalAdvance(line);
                else if (item.item->alignment & Qt::AlignHCenter)
                    x += (px(item.width) - fm.horizontalAdvance(line)) / 2;
                painter.drawText(QPointF(x, y), line);
                y += lineHeight;
            }
        }
    }

    QPagedPaintDevice& device_;
    const ReportLayout& layout_;
    // Members are initialised in the order declared here: the width and height divide by scale_,
    // and the bands below take bandWidth_.
    double scale_, bandWidth_, pageHeight_;
    QFont data_, caption_, title_;
    QFontMetricsF dataMetrics_, captionMetrics_;
    BandLayout header_, detail_;
    std::vector<PlacedItem> placed_;
};

} // namespace

ReportOutcome renderReport(QPagedPaintDevice& device, const ReportLayout& layout, ReportRows& rows,
                           const std::function<bool(long, long)>& progress) {
    // Set before the Renderer is built, because its constructor reads the page's width and height.
    device.setPageLayout(
        QPageLayout(layout.pageSize, QPageLayout::Portrait, layout.marginsMm, QPageLayout::Millimeter));
    Renderer renderer(device, layout);
    renderer.prepareFonts();

    // First pass: the height of every row, and so the page each starts.
    const long count = rows.count();
    const double body = renderer.bodyBottom() - renderer.headerHeight();
    std::vector<float> heights(size_t(std::max(0L, count)));
    // The first page is there from the start, so a report without rows still prints one page with
    // its headings.
    std::vector<long> pageStarts{0};
    QStringList values;
    double used = 0;
    for (long i = 0; i < count; ++i) {
        rows.values(i, values);
        const double h = renderer.rowHeight(values);
        heights[size_t(i)] = float(h);
        // With 900 for the rows and 24 per row, 37 rows use 888 and the next would reach 912, so
        // it starts a new page. The test for used > 0 keeps a row taller than a page from leaving
        // an empty page before it.
        if (used > 0 && used + h > body) {
            pageStarts.push_back(i);
            used = 0;
        }
        used += h;
    }

    ReportOutcome outcome;
    const int pages = int(pageStarts.size());
    QPainter painter(&device);
    for (int p = 0; p < pages; ++p) {
        // The painter begins on the first page, so only later pages need a new one.
        if (p > 0) device.newPage();
        double top = renderer.beginPage(painter, p + 1, pages);
        const long end = p + 1 < pages ? pageStarts[size_t(p) + 1] : count;
        for (long i = pageStarts[size_t(p)]; i < end; ++i) {
            // Fetched and laid out again because the first pass kept only heights; the rows must
            // return the same values both times for the page division to fit.
            rows.values(i, values);
            renderer.rowHeight(values);
            renderer.paintRow(painter, top);
            top += heights[size_t(i)];
            // Called after each painted row with the rows done and the total; false stops the run,
            // and the page begun is included in the count.
            if (progress && !progress(i + 1, count)) {
                outcome.cancelled = true;
                outcome.pages = p + 1;
                painter.end();
                return outcome;
            }
        }
        outcome.pages = p + 1;
    }
    painter.end();
    return outcome;
}

} // namespace qv::print
