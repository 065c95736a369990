// The Channel Manager's Print window: which optional columns the channel report prints, where and
// how wide (kept in "Channel Manager Report"), with preview, print and PDF.
#pragma once

#include "ui/print/report/channel_report.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv::core {
class SettingsStore;
}
namespace qv::engine {
class Table;
}

namespace qv::ui {

class TChannelPrintForm : public QDialog {
    Q_OBJECT
  public:
    TChannelPrintForm(engine::Table& channelTable, core::SettingsStore& settings, QWidget* parent = nullptr);

    QPushButton* BitBtn1; // "&Preview"
    QPushButton* BitBtn2; // "P&rint"
    QPushButton* PdfButton;
    QLabel* PdfStatusLabel; // where the last PDF went
    QPushButton* BitBtn3;   // "&Close"
    QCheckBox *AlphaTagCheckBox, *UserCheckBox, *ClassCheckBox, *ServiceCheckBox, *ToneCheckBox,
        *LockOutCheckBox;
    QSpinBox *AlphaTagSpinEdit, *UserSpinEdit, *ClassSpinEdit, *ServiceSpinEdit, *ToneSpinEdit,
        *LockOutSpinEdit;
    QSpinBox *AlphaTagWidthSpinEdit, *UserWidthSpinEdit, *ClassWidthSpinEdit, *ServiceWidthSpinEdit,
        *ToneWidthSpinEdit, *LockOutWidthSpinEdit;

    print::ReportLayout QuickRep1;
    // Takes the boxes' values and moves the included columns to their places.
    void PrepToPrint();
    int paintReport(QPagedPaintDevice& device);

    std::function<QString()> choosePdfPath; // empty when the user cancels; tests replace it
    QString lastPdf;
    int lastPages = 0;

  protected:
    void done(int result) override; // FormClose: the eighteen values are stored however it closes

  private:
    std::unique_ptr<print::ReportRows> reportRows();
    void readBoxes();
    void AlphaTagSpinEditChange(int value);
    void BitBtn1Click();
    void BitBtn2Click();
    void PdfButtonClick();

    engine::Table& channelTable_;
    core::SettingsStore& settings_;
    print::ChannelReportSettings columns_;
    std::array<QCheckBox*, 6> checks_{};
    std::array<QSpinBox*, 6> positions_{}, widths_{};
};

} // namespace qv::ui
