/*
 * Carries out the main window's exchange commands. Each one asks for a file or a choice through a
 * dialog, hands the work to the exchange functions, and then brings the window back in line with
 * the table. Dialogs are reached through the std::function members set in the constructor, so they
 * can be replaced after construction. The talkgroup import and the HTML, group and CSV exports go
 * through runShut, which keeps the main window's input off; the database copy and the frequency
 * import run under a wait cursor instead. Both imports prepare a backup hook before they start.
 */
#include "ui/exchange/exchange_commands.h"

#include "core/bulk_backup.h"
#include "core/program_options.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "exchange/csv_export.h"
#include "exchange/frequency_import.h"
#include "exchange/grp_export.h"
#include "exchange/html_report.h"
#include "exchange/save_as.h"
#include "exchange/talkgroup_import.h"
#include "ui/exchange/color_form.h"
#include "ui/exchange/frequency_import_form.h"
#include "ui/exchange/import_form.h"
#include "ui/exchange/report_configuration_form.h"
#include "ui/main/main_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QToolBar>

namespace qv::ui {

namespace {

// Callers pass 1 to leave out a filter's first entry: of three entries, the second and third are
// returned. A combo with no entry at `from` gives an empty list.
QStringList entriesOf(const QComboBox* combo, int from) {
    QStringList out;
    for (int i = from; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

ExchangeCommands::ExchangeCommands(TMainForm& main, ExchangeTables tables, core::SettingsStore& settings,
                                   core::Prompter& prompter)
    : QObject(&main), main_(main), tables_(std::move(tables)), settings_(settings), prompter_(prompter) {
    report_.load(settings_);
    // One form serves every talkgroup import, so positions and names typed for one file are still
    // there for the next. The main window is its parent and deletes it.
    importForm_ = new TImportForm(&main_);
    runDialog = [](QDialog& d) { return d.exec(); };
    chooseSaveFile = [this]() -> std::optional<std::pair<QString, int>> {
        QFileDialog dialog(&main_, "Save As", QDir::currentPath());
        dialog.setObjectName("SaveDialog1");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setNameFilters(exchange::saveFilters());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        // The filter index travels with the path because routeSaveAs takes both to settle the
        // format.
        return std::make_pair(dialog.selectedFiles().first(),
                              exchange::saveFilterIndex(dialog.selectedNameFilter()));
    };
    chooseFrequencyFile = [](QWidget* owner) {
        QFileDialog dialog(owner, "Import", QDir::currentPath());
        dialog.setObjectName("OpenDialog1");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({"DBase/FoxPro (*.DBF)", "Text (*.TXT)", "CSV (*.CSV)", "All (*.*)"});
        // An empty string means cancelled; value(0) gives the same for an accepted dialog with no
        // file, so the caller needs one test.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

ExchangeCommands::~ExchangeCommands() = default;

void ExchangeCommands::hookMenus() {
    // The hooks capture this object, which is a child of the main window.
    main_.commands().hook(Command::SaveAs, [this] { SaveAs1Click(); });
    main_.commands().hook(Command::Import, [this] { Import1Click(); });
    main_.commands().hook(Command::HTMLSettings, [this] { ReportSettings1Click(); });
}

// Turns off the menu bar, the central widget and the toolbars, runs `work` before returning, and
// then restores them. An EngineError ends the work but not the restoring: it is caught here, the
// status window is hidden before the message appears, and the lines after the catch still run.
// Lambdas passed in may therefore capture the caller's locals by reference.
void ExchangeCommands::runShut(const std::function<void()>& work) {
    // While the loop lets events run, only the status dialog's Cancel is meant to be pressed.
    std::vector<QWidget*> shut = {main_.menuBar(), main_.centralWidget()};
    for (QToolBar* bar : main_.findChildren<QToolBar*>())
        shut.push_back(bar);
    for (QWidget* w : shut)
        w->setEnabled(false);
    // The rules hold an empty callback while the work runs, so it is not called for changes made
    // by an import. It is put back before the window is refreshed.
    auto counts = std::exchange(main_.rules().countsChanged, nullptr);
    try {
        work();
    } catch (const engine::EngineError& e) {
        prompter_.hideStatus();
        prompter_.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
    }
    main_.rules().countsChanged = std::move(counts);
    for (QWidget* w : shut)
        w->setEnabled(true);
    // The loop above enables each widget whatever its state was before, so EnableMenus has to come
    // after it.
    main_.EnableMenus();
    main_.UpdateRecordCount();
    main_.syncFromTable();
}

// A closed table, a cancelled dialog, the table's own path, an unknown format and a refused
// overwrite each return before an export or copy starts.
void ExchangeCommands::SaveAs1Click() {
    engine::Table& t = main_.Table1();
    if (!t.isOpen()) return;
    const auto chosen = chooseSaveFile();
    if (!chosen) return;
    // The route holds the format and the final path, worked out from the typed name, the filter
    // index and the open table's path. From here on only route.path is used, since it may differ
    // from what was typed.
    const auto route = exchange::routeSaveAs(chosen->first, chosen->second, QString::fromStdString(t.path()));
    if (route.itself) {
        prompter_.message("Cannot copy file to itself.", core::Prompter::Icon::Information);
        return;
    }
    if (route.kind == exchange::SaveKind::None) return;
    // The dialog asked about the name as typed; a completed name that exists is asked about here.
    if (route.extended && QFileInfo::exists(route.path) &&
        !prompter_.question(QString("%1 already exists.\nDo you want to replace it?")
                                .arg(QDir::toNativeSeparators(route.path))))
        return;
    switch (route.kind) {
    case exchange::SaveKind::Database:
        QApplication::setOverrideCursor(Qt::WaitCursor);
        exchange::CopyDatabaseAs(main_.database(), route.path, settings_, prompter_);
        QApplication::restoreOverrideCursor();
        main_.syncFromTable();
        break;
    case exchange::SaveKind::Html:
        runShut([&] {
            // A table supplier that was not set counts as no table: null is passed in its place.
            exchange::ExportHtmlReport({t, tables_.systems ? tables_.systems() : nullptr,
                                        tables_.frequencies ? tables_.frequencies() : nullptr},
                                       report_, route.path, prompter_);
        });
        break;
    case exchange::SaveKind::GrpTxt:
        runShut([&] {
            exchange::GrpOptions o = exchange::GrpOptions::read(settings_);
            // The colour and priority sources come from the program options and replace whatever
            // was read from the settings.
            o.colorSource = core::programOptions().colorSource;
            o.prioritySource = core::programOptions().prioritySource;
            exchange::ExportGrpTxt(t, tables_.classes ? tables_.classes() : nullptr, o, route.path,
                                   prompter_);
        });
        break;
    case exchange::SaveKind::Csv:
        runShut([&] { exchange::ExportCsv(t, route.path, prompter_); });
        break;
    case exchange::SaveKind::None:
        break;
    }
}

// The steps depend on their order. showFields resets the form's preset, so it must come before the
// group file preset is applied; FormShow then refills the name lists and keeps typed text.
void ExchangeCommands::Import1Click() {
    engine::Table& t = main_.Table1();
    if (!t.isOpen() || !main_.chooseOpenFile) return;
    const QString path = main_.chooseOpenFile();
    if (path.isEmpty()) return;
    const auto preview = exchange::previewImportFile(path);
    if (!preview.read) {
        prompter_.message(preview.error, core::Prompter::Icon::Error);
        return;
    }
    TImportForm& form = *importForm_;
    form.showFields(preview);
    // Another encoding means the file has to be read again to list its fields. If that fails, the
    // list keeps the fields it had. The path is captured by value.
    form.encodingChanged = [&form, path, this](exchange::TextEncoding e) {
        const auto again = exchange::previewImportFile(path, e);
        if (again.read)
            form.showFields(again);
        else
            prompter_.message(again.error, core::Prompter::Icon::Error);
    };
    if (exchange::isGrpFileName(QFileInfo(path).fileName())) {
        // The current options are the starting point, and applyOptions puts back only the
        // positions, the hex box and the preset.
        auto o = form.options();
        exchange::applyGrpPreset(o);
        form.applyOptions(o);
    }
    form.FormShow(entriesOf(main_.SystemFilterComboBox, 1), entriesOf(main_.UserFilterComboBox, 1),
                  entriesOf(main_.ClassFilterComboBox, 1));
    const int answer = runDialog(form);
    // The form outlives this import, so the callback must not stay behind with this file's path.
    form.encodingChanged = nullptr;
    if (answer != QDialog::Accepted) return;
    auto options = form.options();
    // Declared outside the lambdas because both the hook and the work use it by reference, and it
    // has to live until runShut returns.
    core::BulkBackup backup;
    options.run.beforeChange = [&](QString* why) {
        return backup.take(QString::fromStdString(t.path()), "import", why);
    };
    runShut([&] {
        const auto r = exchange::ImportTalkgroups(t, &main_.rules(), path, options, prompter_);
        if (r.failed) return;
        // The backup is finished only when at least one row was posted; a failed import returns
        // before this.
        if (r.posted > 0) backup.finish();
        // What was added and what was not, so nothing is passed over without a word.
        if (r.cancelled)
            prompter_.message("The import was cancelled; nothing was added.",
                              core::Prompter::Icon::Information);
        else
            tellImportComplete(prompter_, r.tally);
    });
}

void ExchangeCommands::ReportSettings1Click() {
    TReportConfigurationForm form(report_, settings_, &main_);
    runDialog(form);
}

void ExchangeCommands::enterColor(bool customText) {
    const int color = ChooseGrpColor(&main_, runDialog);
    engine::Table& t = main_.Table1();
    // Nothing is written without a chosen colour, an open table and a current record.
    if (color < 0 || !t.isOpen() || t.RecNo() <= 0) return;
    try {
        // A row already being edited or inserted is not put into edit again; its pending values
        // are posted together with the colour.
        if (t.state() == engine::Table::State::Browse) t.Edit();
        if (customText)
            t.setString("CustomTXT", std::to_string(color));
        else
            t.setInteger("CustomNum", color);
        t.Post();
    } catch (const engine::EngineError& e) {
        // Leaves the edit state after a refused Post, dropping the pending values of the row.
        t.Cancel();
        prompter_.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
    }
    main_.syncFromTable();
}

void ExchangeCommands::EnterColorforGRPTXTExport1Click() {
    enterColor(false);
}
void ExchangeCommands::EnterColorforGRPTXTExport2Click() {
    enterColor(true);
}

void ExchangeCommands::FrequencyImportClick(QWidget* owner, const std::function<void()>& refresh) {
    engine::Table* frequencies = tables_.frequencies ? tables_.frequencies() : nullptr;
    if (!frequencies || !frequencies->isOpen()) return;
    const QString path = chooseFrequencyFile(owner);
    if (path.isEmpty()) return;
    const auto preview = exchange::previewFrequencySource(path);
    if (!preview.read) {
        prompter_.message(preview.error, core::Prompter::Icon::Error);
        return;
    }
    TFrequencyImportForm form(preview, prompter_, owner);
    // The systems without "***ALL***": it is no system to file frequencies under.
    form.FormShow(entriesOf(main_.SystemFilterComboBox, 1));
    if (runDialog(form) != QDialog::Accepted) return;
    auto options = form.options();
    core::BulkBackup backup;
    options.run.beforeChange = [&](QString* why) {
        return backup.take(QString::fromStdString(frequencies->path()), "import", why);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = exchange::ImportFrequencies(*frequencies, path, preview, options, prompter_);
    QApplication::restoreOverrideCursor();
    if (!r.failed) {
        if (r.posted > 0) backup.finish();
        tellImportComplete(prompter_, r.tally);
    }
    // Runs after a failed import too, but not after a cancelled dialog.
    if (refresh) refresh();
}

} // namespace qv::ui
