// What both print windows do with a report: preview it, print it, write it to a PDF file.
#pragma once

#include "ui/print/report/report_renderer.h"
#include "ui/print/report/report_text.h"

#include <QString>
#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QPushButton;
class QWidget;

namespace qv::ui {

// Makes the rows afresh for each run, so every preview page and print walks the view as it is now.
using ReportRowsFactory = std::function<std::unique_ptr<print::ReportRows>()>;

// Where the report saved from the preview goes; empty when the user cancels.
using ChooseReportTextPath = std::function<QString(print::ReportTextFormat)>;

// The report component's preview, with its own print button and the report saved as HTML or as
// comma-separated text.
void previewReport(QWidget* parent, const print::ReportLayout& layout, const ReportRowsFactory& rows);
// Adds "Save as HTML..." and "Save as Comma-Separated Text..." to a preview's tool bar.
void addSaveAsText(QPrintPreviewDialog& preview, const print::ReportLayout& layout,
                   const ReportRowsFactory& rows, ChooseReportTextPath choosePath = {});
// The print dialog, then the report on the printer chosen.
void printReport(QWidget* parent, const print::ReportLayout& layout, const ReportRowsFactory& rows);
// Writes the report to `path` (".pdf" added when missing); a failure is shown in a message box.
// Returns the pages written, 0 on failure.
int printToPdf(QWidget* parent, QString path, const print::ReportLayout& layout,
               const ReportRowsFactory& rows, QString* written = nullptr);
// The save dialog for "Print to PDF...".
QString askPdfPath(QWidget* parent);
// What a print window says after Print to PDF: where the file went and how many pages it has.
QString pdfWrittenText(const QString& path, int pages);

QPushButton* reportButton(QWidget* parent, const char* objectName, const QString& text);
// Paper printing needs a printer; without one the Print button is disabled and says why (Preview
// and Print to PDF need none).
void enableWhenPrinterInstalled(QPushButton* print);

} // namespace qv::ui
