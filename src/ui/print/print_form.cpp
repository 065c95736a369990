#include "ui/print/print_form.h"

#include "ui/print/report_actions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TPrintForm::TPrintForm(engine::Table& table1, QWidget* parent) : QDialog(parent), table1_(table1) {
    setObjectName(QStringLiteral("TPrintForm"));
    setWindowTitle(QStringLiteral("Print"));
    PrintNotesCheckbox = new QCheckBox(QStringLiteral("Print Notes"), this);
    PrintNotesCheckbox->setObjectName(QStringLiteral("PrintNotesCheckbox"));
    CheckBox1 = new QCheckBox(QStringLiteral("Print Extra Detail Line"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn1 = reportButton(this, "BitBtn1", QStringLiteral("&Preview"));
    BitBtn2 = reportButton(this, "BitBtn2", QStringLiteral("P&rint"));
    PdfButton = reportButton(this, "PdfButton", QStringLiteral("Print to PD&F..."));
    BitBtn3 = reportButton(this, "BitBtn3", QStringLiteral("&Close"));
    BitBtn1->setDefault(true);
    enableWhenPrinterInstalled(BitBtn2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, PdfButton, BitBtn3})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PrintNotesCheckbox);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);
    PdfStatusLabel = new QLabel(this);
    PdfStatusLabel->setObjectName(QStringLiteral("PdfStatusLabel"));
    PdfStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(PdfStatusLabel);

    QuickRep1 = print::talkgroupReportDesign();
    PrepToPrint(); // FormShow
    connect(PrintNotesCheckbox, &QCheckBox::clicked, this, &TPrintForm::PrepToPrint);
    connect(CheckBox1, &QCheckBox::clicked, this, &TPrintForm::PrepToPrint);
    connect(BitBtn1, &QPushButton::clicked, this, &TPrintForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPrintForm::BitBtn2Click);
    connect(PdfButton, &QPushButton::clicked, this, &TPrintForm::PdfButtonClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    choosePdfPath = [this] { return askPdfPath(this); };
}

void TPrintForm::PrepToPrint() {
    print::PrepToPrint(QuickRep1, {PrintNotesCheckbox->isChecked(), CheckBox1->isChecked()});
}

std::unique_ptr<print::ReportRows> TPrintForm::reportRows() {
    return std::make_unique<print::TalkgroupReportRows>(table1_);
}

int TPrintForm::paintReport(QPagedPaintDevice& device) {
    auto rows = reportRows();
    return print::renderReport(device, QuickRep1, *rows).pages;
}

void TPrintForm::BitBtn1Click() {
    PrepToPrint();
    previewReport(this, QuickRep1, [this] { return reportRows(); });
}

void TPrintForm::BitBtn2Click() {
    PrepToPrint();
    printReport(this, QuickRep1, [this] { return reportRows(); });
}

void TPrintForm::PdfButtonClick() {
    PrepToPrint();
    lastPages = printToPdf(
        this, choosePdfPath ? choosePdfPath() : QString(), QuickRep1, [this] { return reportRows(); },
        &lastPdf);
    PdfStatusLabel->setText(pdfWrittenText(lastPdf, lastPages));
}

} // namespace qv::ui
