// export, tg-import and freq-import: the exports and imports of the program, from scripts.
#include "cli/cli.h"
#include "cli/console_prompter.h"

#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "engine/codepage.h"
#include "exchange/csv_export.h"
#include "exchange/frequency_import.h"
#include "exchange/grp_export.h"
#include "exchange/html_report.h"
#include "exchange/report_settings.h"
#include "exchange/talkgroup_import.h"
#include "reftables/classes_table.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace qv::cli {

namespace {

const char* const kExportUsage =
    "quorvane-cli export html|grp|csv --db FILE --refdir DIR OUT [--filter EXPR] [--order TAG]";
const char* const kTgImportUsage =
    "quorvane-cli tg-import FILE TEXTFILE --map Field=pos,... [--system S] [--user U] "
    "[--class C] [--hex] [--skip-header]";
const char* const kFreqImportUsage =
    "quorvane-cli freq-import --refdir DIR SOURCE --system S [--map Field=pos,...] [--avoid-duplicates]";

QString folderOf(const std::string& dir) {
    const QFileInfo info(QString::fromStdString(dir));
    if (!info.isDir()) throw UsageError{"no such folder: " + dir};
    return info.absoluteFilePath();
}

// A reference table of `dir` opened for reading in its "Default" order; null when it is not there.
std::unique_ptr<engine::Table> openReference(const QString& dir, const char* fileName) {
    QString path = dir + "/" + fileName;
    if (!QFileInfo::exists(path)) {
        // The name in another letter case, as a copy from elsewhere may have it.
        const QStringList found = QDir(dir).entryList({fileName}, QDir::Files);
        if (found.isEmpty()) return nullptr;
        path = dir + "/" + found.first();
    }
    auto t = std::make_unique<engine::Table>();
    t->setPath(path.toStdString());
    t->setReadOnly(true);
    t->open();
    if (const int tag = t->TagArea("Default")) t->SetOrder(tag);
    return t;
}

// "Field=pos,..." into (field, position text) pairs; `lookup` gives the field's number or -1.
template <class Lookup>
std::vector<std::pair<int, QString>> parseMap(const std::string& text, Lookup lookup, const char* usage) {
    std::vector<std::pair<int, QString>> out;
    for (const QString& item : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        const int eq = int(item.indexOf('='));
        const int field = eq > 0 ? lookup(item.left(eq).trimmed()) : -1;
        if (field < 0)
            throw UsageError{"--map: unknown field in " + item.toStdString() + "; usage: " + usage};
        bool ok = false;
        const int position = item.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok || position < 1 || position > 99)
            throw UsageError{"--map: the position of " + item.left(eq).toStdString() + " must be 1 to 99"};
        out.emplace_back(field, QString::number(position));
    }
    return out;
}

int exportCommand(Args args) {
    std::string db, refdir, filter, order;
    const bool filtered = takeOption(args, "--filter", filter);
    const bool ordered = takeOption(args, "--order", order);
    if (!takeOption(args, "--db", db) || !takeOption(args, "--refdir", refdir))
        throw UsageError{std::string("usage: ") + kExportUsage};
    expectPositional(args, 2, kExportUsage);
    const std::string kind = args[0];
    if (kind != "html" && kind != "grp" && kind != "csv")
        throw UsageError{"unknown export " + kind + "; usage: " + kExportUsage};
    const QString dir = folderOf(refdir);

    const auto probe = core::probeTalkgroupFile(db);
    if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
    if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
    engine::Table t;
    t.setPath(db);
    t.setReadOnly(true);
    t.open();
    if (ordered) {
        const int tag = t.TagArea(order);
        if (!tag) throw UsageError{"no index tag " + order + " in " + db};
        t.SetOrder(tag);
    }
    if (filtered && !t.Query(engine::utf8ToCp1252(filter)))
        throw UsageError{"Invalid Query Expression: " + filter};

    core::SettingsStore settings;
    ConsolePrompter prompter;
    const QString out = QFileInfo(QString::fromStdString(args[1])).absoluteFilePath();
    exchange::ExportResult result;
    if (kind == "csv") {
        result = exchange::ExportCsv(t, out, prompter);
    } else if (kind == "grp") {
        auto classes = openReference(dir, reftables::kClassesFile);
        result =
            exchange::ExportGrpTxt(t, classes.get(), exchange::GrpOptions::read(settings), out, prompter);
    } else {
        auto systems = openReference(dir, reftables::kSystemsFile);
        auto frequencies = openReference(dir, reftables::kFrequenciesFile);
        exchange::ReportSettings report;
        report.load(settings);
        result = exchange::ExportHtmlReport({t, systems.get(), frequencies.get()}, report, out, prompter);
    }
    if (!result.written()) {
        // The file could not be written: an earlier OUT is left as it was.
        std::fprintf(stderr, "%s\n", prompter.failure("the export did not complete").c_str());
        return 1;
    }
    std::printf("%ld\n", result.records);
    return 0;
}

int tgImport(Args args) {
    std::string map, system, user, cls;
    exchange::TalkgroupImportOptions o;
    o.fromHex = takeFlag(args, "--hex");
    o.skipHeader = takeFlag(args, "--skip-header");
    if (takeOption(args, "--system", system)) o.system = QString::fromStdString(system);
    if (takeOption(args, "--user", user)) o.user = QString::fromStdString(user);
    if (takeOption(args, "--class", cls)) o.cls = QString::fromStdString(cls);
    if (!takeOption(args, "--map", map)) throw UsageError{std::string("usage: ") + kTgImportUsage};
    expectPositional(args, 2, kTgImportUsage);
    const QString textFile = QString::fromStdString(args[1]);
    if (!QFileInfo(textFile).isFile()) throw UsageError{"no such file: " + args[1]};
    if (exchange::isGrpFileName(QFileInfo(textFile).fileName())) exchange::applyGrpPreset(o);
    for (const auto& [field, position] : parseMap(map, exchange::importFieldByName, kTgImportUsage))
        o.positions[size_t(field)] = position;

    const auto probe = core::probeTalkgroupFile(args[0]);
    if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
    if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
    if (probe.needsUpgrade)
        throw UsageError{"the file has an older layout: open it first (quorvane-cli tg-open)"};
    engine::Table t;
    t.setPath(args[0]);
    t.open();
    if (const int tag = t.TagArea("Default")) t.SetOrder(tag);
    core::TalkgroupRules rules;
    rules.attach(t);
    ConsolePrompter prompter;
    const auto r = exchange::ImportTalkgroups(t, &rules, textFile, o, prompter);
    if (r.failed)
        throw UsageError{r.error.toStdString() + " (" + std::to_string(r.posted) +
                         " records imported before it)"};
    std::printf("%ld\n", r.posted);
    return 0;
}

int freqImport(Args args) {
    std::string refdir, system, map;
    const bool avoid = takeFlag(args, "--avoid-duplicates");
    const bool mapped = takeOption(args, "--map", map);
    if (!takeOption(args, "--refdir", refdir) || !takeOption(args, "--system", system))
        throw UsageError{std::string("usage: ") + kFreqImportUsage};
    expectPositional(args, 1, kFreqImportUsage);
    const QString dir = folderOf(refdir);
    const QString source = QString::fromStdString(args[0]);
    if (!QFileInfo(source).isFile()) throw UsageError{"no such file: " + args[0]};

    auto preview = exchange::previewFrequencySource(source);
    if (!preview.read) throw UsageError{preview.error.toStdString()};
    exchange::FrequencyImportOptions o;
    o.positions = preview.positions;
    o.system = QString::fromStdString(system);
    o.avoidDuplicates = avoid;
    if (mapped)
        for (const auto& [field, position] :
             parseMap(map, exchange::frequencyImportFieldByName, kFreqImportUsage))
            o.positions[size_t(field)] = position;
    if (preview.source == exchange::FrequencySource::Trunker31 && o.system.isEmpty())
        throw UsageError{"Please enter a System name."};

    ConsolePrompter prompter;
    reftables::FrequenciesTable frequencies(prompter);
    frequencies.openAtStart(dir.toStdString());
    if (!frequencies.isOpen()) throw UsageError{prompter.failure("cannot open the frequencies table")};
    const auto r = exchange::ImportFrequencies(frequencies.table(), source, preview, o, prompter);
    if (r.failed)
        throw UsageError{r.error.toStdString() + " (" + std::to_string(r.posted) +
                         " records imported before it)"};
    std::printf("%ld\n", r.posted);
    return 0;
}

const CommandRegistration registrations[] = {
    {"export", exportCommand,
     "export html|grp|csv --db FILE --refdir DIR OUT [--filter EXPR] [--order TAG]   (prints the records "
     "written)",
     "Writes the talkgroups of FILE under --filter, in the order of the index tag --order (file order\n"
     "without it), to OUT: the HTML report (html), a trunker group file (grp) or a comma-delimited file\n"
     "(csv). The systems, frequencies and classes tables are read from DIR; the report settings and the\n"
     "group-file colour and priority sources from the settings store. OUT is written through a temporary\n"
     "file and replaced only when the export completed. Prints the number of records written.\n"
     "Exit status: 0 written; 1 OUT could not be written (an earlier OUT stays as it was); 2 bad input."},
    {"tg-import", tgImport,
     "tg-import FILE TEXTFILE --map Field=pos,... [--system S] [--user U] [--class C] [--hex] "
     "[--skip-header]",
     "Adds one talkgroup to FILE per line of TEXTFILE (tab- or comma-delimited), through the record\n"
     "rules. --map names the field positions (System, Talkgroup, CH_Name, User, Class, Service, Notes,\n"
     "Bank, Channel, Lockout, Date, CustomTXT, CustomNum, CustomLog = 1..99); System, User and Class\n"
     "without a position take --system, --user and --class. --hex reads the talkgroup as hexadecimal.\n"
     "A file named like XXXXGRP.TXT starts from Talkgroup=1 (hexadecimal) and CH_Name=4. Prints the\n"
     "number of records added. A value that cannot be converted stops the import at its line (exit 2);\n"
     "the records added before it stay."},
    {"freq-import", freqImport,
     "freq-import --refdir DIR SOURCE --system S [--map Field=pos,...] [--avoid-duplicates]",
     "Adds frequencies to the frequencies table of DIR from SOURCE: a DBF table (fields matched by\n"
     "name, --map overrides), delimited text (--map System, Frequency, Channel, CallSign, Notes,\n"
     "Location = 1..99) or a trunker frequency list (taken whole). From tables and text, only\n"
     "850.0000 to 999.9999 MHz is kept, never a mutual-aid frequency, and with --avoid-duplicates not\n"
     "a frequency equal to the one before. Prints the number of records added. Exit status 2: bad input."},
};

} // namespace

} // namespace qv::cli
