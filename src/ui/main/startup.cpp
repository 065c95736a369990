#include "ui/main/startup.h"
#include "ui/print/print_form.h"

#include "core/app_info.h"
#include "core/data_folder.h"
#include "core/program_options.h"
#include "core/settings_store.h"
#include "reftables/earlier_tables.h"
#include "scanner/model_traits.h"
#include "scanner/scanner_link.h"
#include "scanner/scanner_version.h"
#include "ui/channels/channel_windows.h"
#include "ui/dialogs/gui_prompter.h"
#include "ui/dialogs/status_dialog.h"
#include "ui/exchange/exchange_commands.h"
#include "ui/main/given_files.h"
#include "ui/main/main_form.h"
#include "ui/main/record_panel.h"
#include "ui/main/single_instance.h"
#include "ui/main/termination_watch.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/scanner/scanner_configuration.h"
#include "ui/scanner/simulated_scanners.h"
#include "ui/start/start_panel.h"
#include "ui/trunked/trunked_menu.h"

#include <QAction>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

class SplashForm : public QWidget {
  public:
    SplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
        setObjectName("TSplashForm");
        setWindowTitle("Starting Quorvane for Windows.");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(30, 24, 30, 24);
        auto* title = new QLabel(core::kProgramTitle, this);
        QFont f = title->font();
        f.setPointSize(f.pointSize() + 8);
        f.setBold(true);
        title->setFont(f);
        layout->addWidget(title, 0, Qt::AlignHCenter);
        layout->addWidget(new QLabel(core::versionText(), this), 0, Qt::AlignHCenter);
        layout->addWidget(new QLabel("Starting, please wait...", this), 0, Qt::AlignHCenter);
        setStyleSheet("QWidget#TSplashForm { border: 1px solid palette(dark); }");
    }
};

} // namespace

int runProgram(QApplication& app, SingleInstance& instance, const QString& file) {
    core::SettingsStore settings;
    auto& options = core::programOptions();
    options.colorSource = settings.ReadInteger("*GRP.TXT Export", "Color Source", 0);
    options.prioritySource = settings.ReadInteger("*GRP.TXT Export", "Priority Source", 0);

    TerminationWatch termination;
    SplashForm splash;
    splash.show();
    app.processEvents();

    // The status dialog is owned by the main window as soon as that exists: it must live on the
    // heap, or the window would delete a stack object at exit.
    auto* status = new TStatusDialog;
    GuiPrompter gui(nullptr, status);
    core::Prompter& prompter = gui;
    // A settings file that cannot be written is reported once, not lost silently.
    settings.reportWriteFailuresTo(&prompter);
    TMainForm main(settings, prompter);
    gui.setOwner(&main);
    gui.statusPanel = [&main](const QString& text) { main.StatusPanel[0]->setText(text); };
    status->setParent(&main, status->windowFlags());

    // The reference tables live in the data folder, wherever the program was started from; each
    // opens with its window. Tables an earlier start left in its working folder may move there.
    QString dataError;
    const QString data = core::dataFolder(&dataError);
    if (!dataError.isEmpty())
        prompter.message("Quorvane keeps its reference tables and snapshots in its data folder, which "
                         "cannot be used:",
                         core::Prompter::Icon::Error, {},
                         dataError + "\n\nQUORVANE_DATA_DIR names another folder.");
    else
        reftables::offerToMoveEarlierTables(
            {QDir::currentPath(), settings.ReadString("Startup", "Directory", QString())}, data, settings,
            prompter);
    auto* refs = new ReferenceWindows(data, settings, prompter, &main);
    main.setReferenceTables({[refs] { return refs->SystemsTable(); }, [refs] { return refs->UsersTable(); },
                             [refs] { return refs->ClassesTable(); }});
    refs->FrequenciesForm()->systemFilterEntries = [&main] {
        QStringList entries;
        for (int i = 0; i < main.SystemFilterComboBox->count(); ++i)
            entries << main.SystemFilterComboBox->itemText(i);
        return entries;
    };
    main.commands().hook(Command::Systems, [refs] { refs->SystemsForm()->exec(); });
    main.commands().hook(Command::Frequencies, [refs] { refs->FrequenciesForm()->exec(); });
    main.commands().hook(Command::Users, [refs] { refs->UsersForm()->exec(); });
    main.commands().hook(Command::Classes, [refs] { refs->ClassesForm()->exec(); });
    QObject::connect(refs, &ReferenceWindows::listsChanged, &main, [&main] { main.PopulateFilterCB(); });
    // While no database is open: New, Open, or the sample database copied into the data folder.
    installStartPanel(main, refs, data, prompter);

    // Save As, Import, HTML settings, the colour entry and the frequencies window's import; the
    // report settings are read here, with the main window.
    auto* exchange = new ExchangeCommands(main,
                                          {[refs] { return refs->SystemsTable(); },
                                           [refs] { return refs->FrequenciesTable(); },
                                           [refs] { return refs->ClassesTable(); }},
                                          settings, prompter);
    exchange->hookMenus();
    // Print to PDF needs no printer, so the menu item opens the window whether a printer is installed
    // or not; the window offers paper printing only when there is one.
    main.commands().hook(Command::Print, [&main] {
        TPrintForm form(main.Table1(), &main);
        form.exec();
    });
    main.Panel1->enterGrpColor = [exchange](bool customText) {
        if (customText)
            exchange->EnterColorforGRPTXTExport2Click();
        else
            exchange->EnterColorforGRPTXTExport1Click();
    };
    TFrequenciesForm* frequencies = refs->FrequenciesForm();
    frequencies->ImportButton->setEnabled(true);
    QObject::connect(frequencies->ImportButton, &QPushButton::clicked, frequencies, [exchange, frequencies] {
        exchange->FrequencyImportClick(frequencies, [frequencies] { frequencies->sync(); });
    });

    // The scanner link lives as long as the main window; its menu shows what the model offers.
    ProgramScannerPort port; // a serial port, or a simulated scanner to try the program with
    scanner::ScannerLink link(port.transport(), prompter, &settings, &port.clock());
    auto applyScannerMenus = [&main, &link] {
        const auto visible = scanner::scannerMenuVisibility(link.model());
        main.action(Command::UploadAlphaTags)->setVisible(visible.uploadAlphaTags);
        main.action(Command::ManageSearchRanges)->setVisible(visible.manageSearchRanges);
        main.action(Command::ShowScannerVersion)->setVisible(visible.showScannerVersion);
    };
    link.LoadScannerSettings();
    applyScannerMenus();
    main.commands().hook(Command::Configuration, [&] {
        TScannerConfiguration dialog(link, settings, &main);
        dialog.exec();
        applyScannerMenus();
    });
    main.commands().hook(Command::ShowScannerVersion, [&link] { scanner::showScannerVersion(link); });
    hookTrunkedMenuItems(main, link, settings, *refs,
                         [&main](const QString& name, std::function<void()> run, bool) {
                             main.commands().hook(commandNamed(name), std::move(run));
                         });
    // Open Recent, drops, and files handed to the program: databases here, bank files in the
    // Channel Manager.
    GivenFiles* given = installDesktopFiles(main, settings, prompter);
    given->openChannelManager = hookChannelWindows(main, settings, prompter, link, refs, [&] {
        TScannerConfiguration dialog(link, settings, &main);
        dialog.exec();
        applyScannerMenus();
    });

    QObject::connect(&instance, &SingleInstance::restoreRequested, &main,
                     &TMainForm::restoreFromAnotherInstance);
    QObject::connect(&instance, &SingleInstance::openRequested, &main, [&main, given](const QString& path) {
        main.restoreFromAnotherInstance();
        given->open(path);
    });
    QObject::connect(&instance, &SingleInstance::textReceived, &main,
                     [&prompter](const QString& text) { prompter.message(text); });

    // A session end (SIGTERM) or Ctrl+C closes the window as File > Exit does, settings written.
    QObject::connect(&termination, &TerminationWatch::requested, &main, [&main] {
        main.close();
        QCoreApplication::quit();
    });
    termination.arm();

    splash.close();
    main.show();
    if (!file.isEmpty()) given->open(file); // once the window is up, as a second start would
    const int result = app.exec();
    // Nothing may report through the prompter once the windows are gone.
    settings.reportWriteFailuresTo(nullptr);
    return result;
}

} // namespace qv::ui
