// The "HTML Settings" window: titles, font, page colours, blocks and extra columns of the HTML
// report, and the column widths, set by dragging sizers laid out like the report's tables.
#pragma once

#include "exchange/report_settings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::ui {

class TReportConfigurationForm : public QDialog {
    Q_OBJECT
  public:
    // Edits copies in its controls; `settings` (the program's in-memory report settings) and the
    // store change only on OK.
    TReportConfigurationForm(exchange::ReportSettings& settings, core::SettingsStore& store,
                             QWidget* parent = nullptr);

    // The colour and font dialogs, replaceable by tests: none for Cancel.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;
    std::function<std::optional<QString>(const QString& family)> chooseFont;

    void FormShow();
    void BitBtn1Click(); // font
    void Panel5Click();  // background colour
    void TextColorLabelClick();
    void LinkColorLabelClick();
    void VisitedLinkColorLabelClick();
    void BitBtn2Click(); // OK
    void SendUpdatesClick();

    QLineEdit* ReportTitleEdit;
    QComboBox* ReportTitleHeadingCombobox;
    QLineEdit* ReportTitle2Edit;
    QComboBox* ReportTitleHeadingCombobox2;
    QPushButton* BitBtn1;
    QLabel* Panel5;
    QLabel* Label6;
    QLabel* TextColorLabel;
    QLabel* LinkColorLabel;
    QLabel* VisitedLinkColorLabel;
    QCheckBox* IncludeDateCheckbox;
    QCheckBox* IncludeSystemInformationCheckbox;
    QCheckBox* IncludeTableOfContentsCheckbox;
    QCheckBox* IncludeFrequenciesCheckbox;
    QHeaderView* HeaderControl1;
    QHeaderView* HeaderControl2;
    QCheckBox* IncludeNotesCheckbox;
    QHeaderView* HeaderControl3;
    QCheckBox* IncludeExtra[exchange::ReportSettings::ExtraCount]; // IncludeCustomTextCheckBox ...
    QLineEdit* CustomCheckedEdit;
    QLineEdit* CustomUncheckedEdit;
    QLineEdit* LockoutCheckedEdit;
    QLineEdit* LockoutUncheckedEdit;
    QCheckBox* IncludeColumnHeadersCheckbox;
    QListWidget* ListBox1; // custom colours to be saved
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;

    // RRGGBB text <-> screen colour.
    static QColor colorFromText(const QString& rrggbb);
    static QString textFromColor(const QColor& color);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setPanelColor(const QColor& c);
    void setTextColor(QLabel* label, const QColor& c);
    void setFontFace(const QString& family);
    QColor labelColor(QLabel* label) const;
    std::optional<QColor> pickColor(const QColor& initial);

    exchange::ReportSettings& settings_;
    core::SettingsStore& store_;
    QString fontFace_;
};

} // namespace qv::ui
