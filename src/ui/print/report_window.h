// What the two print windows share: the report layout, the Preview, Print, Print to PDF and Close
// buttons with the line that says where the last PDF went, and their handlers. A window adds its
// own option controls, arranges the report from them and says which rows it prints.
#pragma once

#include "ui/print/report/report_renderer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::ui {

class ReportWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ReportWindow(QWidget* parent = nullptr);

    QPushButton* BitBtn1 = nullptr; // "&Preview"
    QPushButton* BitBtn2 = nullptr; // "P&rint"
    QPushButton* PdfButton = nullptr;
    QLabel* PdfStatusLabel = nullptr; // where the last PDF went
    QPushButton* BitBtn3 = nullptr;   // "&Close"

    print::ReportLayout QuickRep1;
    // Arranges the report from the window's controls.
    virtual void PrepToPrint() = 0;
    // Paints the report onto a printer, the preview or a PDF writer; returns its pages.
    int paintReport(QPagedPaintDevice& device);

    // Asks where the PDF goes; empty when the user cancels. Tests replace it.
    std::function<QString()> choosePdfPath;
    // The last PDF written and its page count, for the caller and tests.
    QString lastPdf;
    int lastPages = 0;

  protected:
    // Makes the four buttons in a row and the PDF line under them, at this place of the layout.
    void addReportButtons(QVBoxLayout* layout);
    // The rows of the report, made afresh for every run so each one walks the view as it is now.
    virtual std::unique_ptr<print::ReportRows> reportRows() = 0;

  private:
    void BitBtn1Click();
    void BitBtn2Click();
    void PdfButtonClick();
};

} // namespace qv::ui
