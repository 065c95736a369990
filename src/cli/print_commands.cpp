// print-pdf: the printed talkgroup and Channel Manager reports written to PDF from scripts.
#include "cli/cli.h"

#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "engine/codepage.h"
#include "engine/table.h"
#include "ui/print/report/channel_report.h"
#include "ui/print/report/pdf_report.h"
#include "ui/print/report/talkgroup_report.h"

#include <QGuiApplication>
#include <cstdio>

namespace qv::cli {

namespace {

const char* const kUsage = "quorvane-cli print-pdf --db FILE OUT.pdf [--filter EXPR] [--order TAG] [--notes] "
                           "[--extra] [--force]\n"
                           "       quorvane-cli print-pdf --bank BANKFILE OUT.pdf [--force]";

// Painting text needs fonts, and fonts need a GUI application; the offscreen platform needs no display.
struct HeadlessGui {
    // QGuiApplication keeps using argc and argv for its whole life, so they are members declared
    // ahead of app: built before it and destroyed after it. The name takes 12 characters and the
    // closing null, 13 in all.
    int argc = 1;
    char name[13] = "quorvane-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    HeadlessGui() {
        // Qt picks its platform while the application object is built, so this has to come before
        // app is made. It also replaces a QT_QPA_PLATFORM the user has set.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's notes about the session (no runtime folder and the like) are not the command's output.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Installed before the application exists, so its startup messages pass through here
            // too. Debug, info and warning texts are dropped; after a fatal one Qt still ends the
            // program.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
};

// Path and read-only mode are set before open(), so that they apply to the opening itself.
void openForReport(engine::Table& t, const std::string& path) {
    t.setPath(path);
    t.setReadOnly(true);
    t.open();
    t.SetDeleted(true); // deleted records are out of every view
}

int printPdf(Args args) {
    std::string db, bank, filter, order;
    const bool hasDb = takeOption(args, "--db", db);
    const bool hasBank = takeOption(args, "--bank", bank);
    const bool hasFilter = takeOption(args, "--filter", filter);
    const bool hasOrder = takeOption(args, "--order", order);
    print::TalkgroupReportOptions options;
    options.notes = takeFlag(args, "--notes");
    options.extra = takeFlag(args, "--extra");
    const bool force = takeFlag(args, "--force");
    expectPositional(args, 1, kUsage);
    // The two flags are equal both when neither is given and when both are, so one comparison
    // refuses both cases.
    if (hasDb == hasBank) throw UsageError{std::string("give either --db or --bank; usage: ") + kUsage};
    if (hasBank && (hasFilter || hasOrder || options.notes || options.extra))
        throw UsageError{"--filter, --order, --notes and --extra belong to the talkgroup report (--db)"};
    const std::string out = args[0];
    // Checked before any table is opened. --force lets an existing file be replaced, but a folder
    // is refused even then.
    refuseExisting(out, force);

    // The order of these locals matters: they are destroyed in reverse, so rows goes before the
    // table it was made from, and the GUI application outlives both.
    HeadlessGui gui;
    engine::Table t;
    print::ReportLayout layout;
    std::unique_ptr<print::ReportRows> rows;
    if (hasDb) {
        // The probe tells two failures apart before the table is opened for the report: a file the
        // engine could not open gives the engine's own text, one that opened but was not accepted
        // gives the fixed message.
        const auto probe = core::probeTalkgroupFile(db);
        if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
        if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
        openForReport(t, db);
        // The Default order, as the main window shows the view, unless another is named.
        if (const int tag = t.TagArea(hasOrder ? order : "Default"))
            t.SetOrder(tag);
        else if (hasOrder)
            throw UsageError{"no tag named " + order};
        // The argument is converted from UTF-8 to the code page before the query runs; the error
        // message quotes it as it was typed.
        if (hasFilter && !t.Query(engine::utf8ToCp1252(filter)))
            throw UsageError{"Invalid Query Expression: " + filter};
        layout = print::talkgroupReportLayout(options);
        rows = std::make_unique<print::TalkgroupReportRows>(t);
    } else {
        openForReport(t, bank);
        // A negative index means the field is absent, and the first one missing is named in the
        // error.
        for (const char* name : {"Channel", "Mode", "Frequency", "AlphaTag"})
            if (t.fieldIndex(name) < 0)
                throw UsageError{bank + " is not a Channel Manager bank file (no " + name + " field)"};
        // The Channel Manager shows a bank in its "Default" order.
        if (const int tag = t.TagArea("Default")) t.SetOrder(tag);
        print::ChannelReportSettings settings;
        settings.load(core::SettingsStore());
        layout = print::channelReportDesign();
        // Adjusts the layout in place from the loaded settings, so it must run before the layout
        // goes to writeReportPdf.
        print::PrepToPrint(layout, settings);
        rows = std::make_unique<print::ChannelReportRows>(t);
    }
    const auto written = print::writeReportPdf(QString::fromStdString(out), layout, *rows);
    if (!written.error.isEmpty()) throw UsageError{written.error.toStdString()};
    std::printf("%s: %ld records, %d pages\n", out.c_str(), rows->count(), written.pages);
    return 0;
}

// Constructing these static objects puts the commands into the registry before main looks them up.
const CommandRegistration registrations[] = {
    {"print-pdf", printPdf,
     "print-pdf --db FILE OUT.pdf [--filter EXPR] [--order TAG] [--notes] [--extra] | --bank BANKFILE "
     "OUT.pdf",
     "Writes the printed talkgroup report of FILE (--db) or the Channel Manager report of BANKFILE\n"
     "(--bank) to OUT.pdf, US Letter, as File > Print shows it.\n"
     "  --filter EXPR  only the records the xBase expression selects\n"
     "  --order TAG    in the order of index tag TAG (otherwise the Default order)\n"
     "  --notes        a line with each record's notes\n"
     "  --extra        the extra detail line: custom fields, bank, channel, lock-out, date\n"
     "The bank report lists the bank in its Default order, with the columns, places and widths\n"
     "stored in \"Channel Manager Report\". An existing OUT.pdf is refused (exit 2) unless --force is\n"
     "given; the PDF is written whole or not at all. Prints the record and page counts."},
};

} // namespace

} // namespace qv::cli
