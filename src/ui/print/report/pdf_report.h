// A report written to a PDF file, whole or not at all.
#pragma once

#include "ui/print/report/report_renderer.h"

namespace qv::print {

struct PdfOutcome {
    QString error; // empty when the file was written
    int pages = 0;
};

// Renders the report into a temporary file beside `path` and puts it in place only when complete,
// so a failed run never leaves a half-written PDF under the name.
PdfOutcome writeReportPdf(const QString& path, const ReportLayout& layout, ReportRows& rows);

} // namespace qv::print
