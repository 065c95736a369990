// A report saved from its preview as a web page or as comma-separated text: the columns it prints,
// in the order it prints them, one line per row. Whole or not at all, as a PDF is.
#pragma once

#include "ui/print/report/report_renderer.h"

namespace qv::print {

enum class ReportTextFormat { Html, Csv };

struct ReportTextOutcome {
    QString error; // empty when the file was written
    long rows = 0;
};

// The columns a report prints: its enabled data items, line by line and left to right.
std::vector<int> printedFields(const ReportLayout& layout);

ReportTextOutcome writeReportText(const QString& path, ReportTextFormat format, const ReportLayout& layout,
                                  ReportRows& rows);

} // namespace qv::print
