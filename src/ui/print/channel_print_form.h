// The Channel Manager's Print window: which optional columns the channel report prints, where and
// how wide (kept in "Channel Manager Report"), with preview, print and PDF.
#pragma once

#include "ui/print/report/channel_report.h"
#include "ui/print/report_window.h"

#include <array>

class QCheckBox;
class QSpinBox;

namespace qv::core {
class SettingsStore;
}
namespace qv::engine {
class Table;
}

namespace qv::ui {

class TChannelPrintForm : public ReportWindow {
    Q_OBJECT
  public:
    TChannelPrintForm(engine::Table& channelTable, core::SettingsStore& settings, QWidget* parent = nullptr);

    QCheckBox *AlphaTagCheckBox, *UserCheckBox, *ClassCheckBox, *ServiceCheckBox, *ToneCheckBox,
        *LockOutCheckBox;
    QSpinBox *AlphaTagSpinEdit, *UserSpinEdit, *ClassSpinEdit, *ServiceSpinEdit, *ToneSpinEdit,
        *LockOutSpinEdit;
    QSpinBox *AlphaTagWidthSpinEdit, *UserWidthSpinEdit, *ClassWidthSpinEdit, *ServiceWidthSpinEdit,
        *ToneWidthSpinEdit, *LockOutWidthSpinEdit;

    // Takes the boxes' values and moves the included columns to their places.
    void PrepToPrint() override;

  protected:
    void done(int result) override; // the eighteen values are stored however it closes
    std::unique_ptr<print::ReportRows> reportRows() override;

  private:
    void readBoxes();
    void AlphaTagSpinEditChange(int value);

    engine::Table& channelTable_;
    core::SettingsStore& settings_;
    print::ChannelReportSettings columns_;
    std::array<QCheckBox*, 6> checks_{};
    std::array<QSpinBox*, 6> positions_{}, widths_{};
};

} // namespace qv::ui
