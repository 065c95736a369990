#include "ui/print/report_actions.h"

#include "ui/print/report/pdf_report.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace qv::ui {

namespace {

void paint(QPagedPaintDevice& device, const print::ReportLayout& layout, const ReportRowsFactory& rows) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto source = rows();
    print::renderReport(device, layout, *source);
    QApplication::restoreOverrideCursor();
}

} // namespace

void previewReport(QWidget* parent, const print::ReportLayout& layout, const ReportRowsFactory& rows) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(layout.title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* p) { paint(*p, layout, rows); });
    preview.exec();
}

void printReport(QWidget* parent, const print::ReportLayout& layout, const ReportRowsFactory& rows) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted) paint(printer, layout, rows);
}

int printToPdf(QWidget* parent, QString path, const print::ReportLayout& layout,
               const ReportRowsFactory& rows, QString* written) {
    if (path.isEmpty()) return 0;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto source = rows();
    const auto outcome = print::writeReportPdf(path, layout, *source);
    QApplication::restoreOverrideCursor();
    if (!outcome.error.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Quorvane for Windows"), outcome.error);
        return 0;
    }
    if (written) *written = path;
    return outcome.pages;
}

QString askPdfPath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Print to PDF"), QString(),
                                        QStringLiteral("PDF files (*.pdf)"));
}

QString pdfWrittenText(const QString& path, int pages) {
    if (pages <= 0) return {};
    return QStringLiteral("Written: %1, %2 %3.")
        .arg(QDir::toNativeSeparators(path))
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

QPushButton* reportButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

void enableWhenPrinterInstalled(QPushButton* print) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
    print->setEnabled(false);
    print->setToolTip(
        QStringLiteral("No printer is installed. Print to PDF... writes the report to a file."));
}

} // namespace qv::ui
