// The main window's exchange commands: Save As with its exports and the database copy, the
// talkgroup import, the HTML settings, the colour entry for group files, and the frequencies
// window's import. The report settings live here for the program's run.
#pragma once

#include "exchange/report_settings.h"

#include <QObject>
#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QPushButton;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core
namespace qv::engine {
class Table;
}

namespace qv::ui {

class TMainForm;
class TImportForm;

struct ExchangeTables {
    std::function<engine::Table*()> systems, frequencies, classes;
};

class ExchangeCommands : public QObject {
    Q_OBJECT
  public:
    // Reads the report settings: done once, while the main window is created.
    ExchangeCommands(TMainForm& main, ExchangeTables tables, core::SettingsStore& settings,
                     core::Prompter& prompter);
    ~ExchangeCommands() override;

    // Makes the menu items live: Save As, Import and HTML Settings.
    void hookMenus();

    void SaveAs1Click();
    void Import1Click();
    void ReportSettings1Click();
    // "Enter Color for *GRP.TXT Export" on Custom # (1) and on Custom Text (2).
    void EnterColorforGRPTXTExport1Click();
    void EnterColorforGRPTXTExport2Click();
    // The frequencies window's "&Import..."; `owner` is that window, refreshed afterwards.
    void FrequencyImportClick(QWidget* owner, const std::function<void()>& refresh);

    exchange::ReportSettings& reportSettings() { return report_; }
    TImportForm* importForm() const { return importForm_; }

    // Dialogs, replaceable by tests. The save dialog returns the path and the filter index (1-5).
    std::function<std::optional<std::pair<QString, int>>()> chooseSaveFile;
    std::function<QString(QWidget* owner)> chooseFrequencyFile;
    std::function<int(QDialog&)> runDialog;

  private:
    void enterColor(bool customText);
    // Runs an export or import with the main window's input shut off, then shows the table again.
    void runShut(const std::function<void()>& work);

    TMainForm& main_;
    ExchangeTables tables_;
    core::SettingsStore& settings_;
    core::Prompter& prompter_;
    exchange::ReportSettings report_;
    TImportForm* importForm_;
};

} // namespace qv::ui
