/*
 * Runs a report to its destinations: preview, printer, PDF or text file. Each run calls the rows
 * factory for a fresh source and passes it with the layout to the renderer or a writer, under a
 * wait cursor. The layout must be arranged by the caller beforehand, as nothing here changes it.
 * Failures to write a file end in a message box.
 */
#include "ui/print/report_actions.h"

#include "ui/print/report/pdf_report.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolBar>

namespace qv::ui {

namespace {

// The cursor is set before the factory is called, so collecting the rows is covered as well.
// Override cursors stack, so the set needs its matching restore. No progress callback is passed,
// so the report is not stopped part way.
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
    // The dialog emits paintRequested whenever it needs the pages again, such as after a change of
    // page setup, so this may run several times. Capturing by reference works because exec() below
    // does not return until the preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* p) { paint(*p, layout, rows); });
    addSaveAsText(preview, layout, rows);
    preview.exec();
}

// An empty `choosePath` is replaced by a file dialog over the preview; a caller can pass its own
// to choose the path without one.
void addSaveAsText(QPrintPreviewDialog& preview, const print::ReportLayout& layout,
                   const ReportRowsFactory& rows, ChooseReportTextPath choosePath) {
    if (!choosePath)
        choosePath = [parent = &preview](print::ReportTextFormat format) {
            const bool html = format == print::ReportTextFormat::Html;
            return QFileDialog::getSaveFileName(
                parent,
                html ? QStringLiteral("Save as HTML") : QStringLiteral("Save as Comma-Separated Text"),
                QString(),
                html ? QStringLiteral("HTML files (*.htm *.html)") : QStringLiteral("CSV files (*.csv)"));
        };
    // The tool bar is the dialog's own, found by type; if there is none, the preview simply goes
    // without the save actions.
    auto* bar = preview.findChild<QToolBar*>();
    if (!bar) return;
    bar->addSeparator();
    const struct {
        print::ReportTextFormat format;
        const char* name;
        QString text;
        const char* suffix;
    } saves[] = {
        {print::ReportTextFormat::Html, "SaveAsHtmlAction", QStringLiteral("Save as HTML..."), ".htm"},
        {print::ReportTextFormat::Csv, "SaveAsCsvAction", QStringLiteral("Save as Comma-Separated Text..."),
         ".csv"}};
    // `saves` is gone once this function returns, so the handlers below copy the format and the
    // suffix pointer, which points to a string literal. With `preview` as context, the connections
    // end with the dialog.
    for (const auto& save : saves) {
        QAction* action = bar->addAction(save.text);
        action->setObjectName(QString::fromLatin1(save.name));
        // The layout is copied: the action outlives the call that made it.
        QObject::connect(action, &QAction::triggered, &preview,
                         [&preview, layout, rows, choosePath, format = save.format, suffix = save.suffix] {
                             QString path = choosePath(format);
                             if (path.isEmpty()) return;
                             // Added only when the name has no suffix at all: "report" becomes
                             // "report.htm", while "report.txt" is kept as typed.
                             if (QFileInfo(path).suffix().isEmpty()) path += QLatin1String(suffix);
                             QApplication::setOverrideCursor(Qt::WaitCursor);
                             const auto source = rows();
                             const auto outcome = print::writeReportText(path, format, layout, *source);
                             // Restored before the message box, which would otherwise appear under
                             // the wait cursor.
                             QApplication::restoreOverrideCursor();
                             if (!outcome.error.isEmpty())
                                 QMessageBox::warning(&preview, QStringLiteral("Quorvane for Windows"),
                                                      outcome.error);
                         });
    }
}

// The dialog stores the user's choices in `printer`, so the same object is painted on afterwards.
// Cancelling makes no rows and paints nothing.
void printReport(QWidget* parent, const print::ReportLayout& layout, const ReportRowsFactory& rows) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted) paint(printer, layout, rows);
}

// `path` is taken by value because the suffix may be added to it. An empty path, as from a
// cancelled dialog, returns 0 without a message. `written` is set only on success, so after a
// failure or a cancel it still holds what the caller had there.
int printToPdf(QWidget* parent, QString path, const print::ReportLayout& layout,
               const ReportRowsFactory& rows, QString* written) {
    if (path.isEmpty()) return 0;
    // Unlike the text formats, another suffix is not accepted in its place: "report.txt" becomes
    // "report.txt.pdf", while "report.PDF" stays.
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

// Zero pages, which printToPdf() returns for a cancel or a failure, gives an empty string and so
// clears the line it is shown on.
QString pdfWrittenText(const QString& path, int pages) {
    if (pages <= 0) return {};
    return QStringLiteral("Written: %1, %2 %3.")
        .arg(QDir::toNativeSeparators(path))
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

// The button belongs to `parent`, and its object name lets it be found with findChild().
QPushButton* reportButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

// Looks for printers once, when called, and leaves the button untouched if there is one.
void enableWhenPrinterInstalled(QPushButton* print) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
    print->setEnabled(false);
    print->setToolTip(
        QStringLiteral("No printer is installed. Print to PDF... writes the report to a file."));
}

} // namespace qv::ui
