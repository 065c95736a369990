// File > Print: the printed talkgroup report of the main window's view, with preview, print and PDF.
#pragma once

#include "ui/print/report/report_renderer.h"
#include "ui/print/report/talkgroup_report.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv::engine {
class Table;
}

namespace qv::ui {

class TPrintForm : public QDialog {
    Q_OBJECT
  public:
    explicit TPrintForm(engine::Table& table1, QWidget* parent = nullptr);

    QCheckBox* PrintNotesCheckbox;
    QCheckBox* CheckBox1; // "Print Extra Detail Line"
    QPushButton* BitBtn1; // "&Preview"
    QPushButton* BitBtn2; // "P&rint"
    QPushButton* PdfButton;
    QLabel* PdfStatusLabel; // where the last PDF went
    QPushButton* BitBtn3;   // "&Close"

    // The report as the two options arrange it.
    print::ReportLayout QuickRep1;
    void PrepToPrint();
    // Paints the report of the table's current view onto a printer, the preview or a PDF writer.
    int paintReport(QPagedPaintDevice& device);

    // Asks where the PDF goes; empty when the user cancels. Tests replace it.
    std::function<QString()> choosePdfPath;
    // The last PDF written and its page count, for the caller and tests.
    QString lastPdf;
    int lastPages = 0;

  private:
    std::unique_ptr<print::ReportRows> reportRows();
    void BitBtn1Click();
    void BitBtn2Click();
    void PdfButtonClick();

    engine::Table& table1_;
};

} // namespace qv::ui
