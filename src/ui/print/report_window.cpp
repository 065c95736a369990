/*
 * Holds the common behaviour of the print windows. Every output button first has the derived
 * window arrange QuickRep1 through PrepToPrint(), then passes that layout and a factory around
 * reportRows() to the shared report actions. The PDF handler also records the result and shows it
 * under the buttons.
 */
#include "ui/print/report_window.h"

#include "ui/print/report_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

ReportWindow::ReportWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Print"));
    choosePdfPath = [this] { return askPdfPath(this); };
}

// To be called by the derived window while it builds its layout; until then the button and label
// pointers are null. The widgets are children of the window, which deletes them.
void ReportWindow::addReportButtons(QVBoxLayout* layout) {
    BitBtn1 = reportButton(this, "BitBtn1", QStringLiteral("&Preview"));
    BitBtn2 = reportButton(this, "BitBtn2", QStringLiteral("P&rint"));
    PdfButton = reportButton(this, "PdfButton", QStringLiteral("Print to PD&F..."));
    BitBtn3 = reportButton(this, "BitBtn3", QStringLiteral("&Close"));
    BitBtn1->setDefault(true);
    enableWhenPrinterInstalled(BitBtn2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, PdfButton, BitBtn3})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    PdfStatusLabel = new QLabel(this);
    PdfStatusLabel->setObjectName(QStringLiteral("PdfStatusLabel"));
    // Lets the user select the path and copy it.
    PdfStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(PdfStatusLabel);

    connect(BitBtn1, &QPushButton::clicked, this, &ReportWindow::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ReportWindow::BitBtn2Click);
    connect(PdfButton, &QPushButton::clicked, this, &ReportWindow::PdfButtonClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Paints QuickRep1 as it stands: unlike the button handlers it does not call PrepToPrint(), so the
// caller has to do that first if the options changed.
int ReportWindow::paintReport(QPagedPaintDevice& device) {
    auto rows = reportRows();
    return print::renderReport(device, QuickRep1, *rows).pages;
}

void ReportWindow::BitBtn1Click() {
    PrepToPrint();
    previewReport(this, QuickRep1, [this] { return reportRows(); });
}

void ReportWindow::BitBtn2Click() {
    PrepToPrint();
    printReport(this, QuickRep1, [this] { return reportRows(); });
}

void ReportWindow::PdfButtonClick() {
    PrepToPrint();
    // An unset choosePdfPath counts as a cancel. On a cancel or failure lastPages becomes 0 but
    // lastPdf keeps the earlier path, so lastPages tells whether this run wrote a file; at 0 the
    // label is emptied.
    lastPages = printToPdf(
        this, choosePdfPath ? choosePdfPath() : QString(), QuickRep1, [this] { return reportRows(); },
        &lastPdf);
    PdfStatusLabel->setText(pdfWrittenText(lastPdf, lastPages));
}

} // namespace qv::ui
