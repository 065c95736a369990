/*
 * Runs the report renderer on a PDF writer whose output goes through a save file, and reports
 * either an error text or the page count.
 */
#include "ui/print/report/pdf_report.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace qv::print {

PdfOutcome writeReportPdf(const QString& path, const ReportLayout& layout, ReportRows& rows) {
    PdfOutcome outcome;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return outcome;
    }
    {
        // The writer lives in its own block so that it is gone before commit() finishes the file
        // it writes to.
        QPdfWriter writer(&file);
        writer.setTitle(layout.title);
        writer.setCreator(QStringLiteral("Quorvane"));
        writer.setResolution(600);
        outcome.pages = renderReport(writer, layout, rows).pages;
    }
    if (!file.commit())
        outcome.error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
    return outcome;
}

} // namespace qv::print
