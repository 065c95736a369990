// File > Print: the printed talkgroup report of the main window's view, with preview, print and PDF.
#pragma once

#include "ui/print/report/talkgroup_report.h"
#include "ui/print/report_window.h"

class QCheckBox;

namespace qv::engine {
class Table;
}

namespace qv::ui {

class TPrintForm : public ReportWindow {
    Q_OBJECT
  public:
    explicit TPrintForm(engine::Table& table1, QWidget* parent = nullptr);

    QCheckBox* PrintNotesCheckbox;
    QCheckBox* CheckBox1; // "Print Extra Detail Line"

    // The report as the two options arrange it.
    void PrepToPrint() override;

  protected:
    std::unique_ptr<print::ReportRows> reportRows() override;

  private:
    engine::Table& table1_;
};

} // namespace qv::ui
