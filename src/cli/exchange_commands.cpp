// export, tg-import and freq-import: the exports and imports of the program, from scripts.
#include "cli/cli.h"
#include "cli/console_prompter.h"
#include "cli/import_options.h"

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

// Shown through UsageError when the arguments do not fit. The registrations at the end hold their
// own copy of the synopsis, so a new option has to be added in both places.
const char* const kExportUsage =
    "quorvane-cli export html|grp|csv --db FILE [--refdir DIR] OUT [--filter EXPR] [--order TAG] "
    "[--header] [--encoding utf-8|cp1252] [--safe-formulas]";
const char* const kTgImportUsage =
    "quorvane-cli tg-import FILE TEXTFILE [--map Field=pos|Field=Column Name,...] "
    "[--preset online-talkgroups|grp] [--system S] [--user U] [--class C] [--hex] [--skip-header] "
    "[--encoding utf-8|cp1252] [--dry-run] [--keep-going] [--update] [--truncate]";
const char* const kFreqImportUsage =
    "quorvane-cli freq-import --refdir DIR SOURCE --system S [--map Field=pos|Field=Column Name,...] "
    "[--preset online-frequencies] [--avoid-duplicates] [--min MHZ] [--max MHZ] [--encoding utf-8|cp1252] "
    "[--dry-run] [--keep-going] [--update] [--truncate]";

// Checks a --refdir value and makes it absolute. Both callers use it before they open a table, so
// a missing folder, or a path that names a plain file, ends the command early.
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
        // QDir compares name filters without regard to case unless told otherwise, so a request
        // for a.dbf also finds A.DBF. A missing table is no error here: the exports pass the null
        // on as a plain pointer.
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

// "Field=pos,Field=Column Name,..." into (field, position or column name) pairs; `lookup` gives the
// field's number or -1.
template <class Lookup>
std::vector<std::pair<int, QString>> parseMap(const std::string& text, Lookup lookup, const char* usage) {
    std::vector<std::pair<int, QString>> out;
    // Commas separate the pairs, so a column name that holds a comma cannot be given. Empty pieces
    // are dropped: "System=1,,User=3" gives two pairs. A field named twice gives two entries, and
    // the callers store them in turn, so the later one wins.
    for (const QString& item : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        const int eq = int(item.indexOf('='));
        // The test eq > 0 turns away a missing '=' (-1) and an empty field name (0) alike. Only
        // the first '=' splits, so a column name may hold more of them.
        const int field = eq > 0 ? lookup(item.left(eq).trimmed()) : -1;
        if (field < 0)
            throw UsageError{"--map: unknown field in " + item.toStdString() + "; usage: " + usage};
        const QString column = item.mid(eq + 1).trimmed();
        bool number = false;
        // A value that parses as a whole number is taken as a position, so a header column named
        // "12" cannot be given by name. "Alpha Tag" does not parse and stays a name, "03" becomes
        // "3", and 0 and 100 are refused.
        const int position = column.toInt(&number);
        if (column.isEmpty() || (number && (position < 1 || position > 99)))
            throw UsageError{"--map: " + item.left(eq).toStdString() +
                             " needs a position from 1 to 99 or a column name of the header row"};
        out.emplace_back(field, number ? QString::number(position) : column);
    }
    return out;
}

// Takes the options out of args first, so that expectPositional finds just the kind and OUT. Then
// it opens FILE, sets order and filter on the table and hands it to the exporter for the kind. Bad
// input leaves as a UsageError, a failed write as status 1.
int exportCommand(Args args) {
    std::string db, refdir, filter, order, encoding;
    const bool filtered = takeOption(args, "--filter", filter);
    const bool ordered = takeOption(args, "--order", order);
    exchange::CsvOptions csv;
    csv.header = takeFlag(args, "--header");
    csv.safeFormulas = takeFlag(args, "--safe-formulas");
    if (takeOption(args, "--encoding", encoding)) {
        exchange::TextEncoding e;
        if (!exchange::encodingByName(QString::fromStdString(encoding), e))
            throw UsageError{"--encoding takes utf-8 or cp1252, not '" + encoding + "'"};
        csv.utf8 = e == exchange::TextEncoding::Utf8;
    }
    const bool hasRefdir = takeOption(args, "--refdir", refdir);
    if (!takeOption(args, "--db", db)) throw UsageError{std::string("usage: ") + kExportUsage};
    expectPositional(args, 2, kExportUsage);
    const std::string kind = args[0];
    if (kind != "html" && kind != "grp" && kind != "csv")
        throw UsageError{"unknown export " + kind + "; usage: " + kExportUsage};
    if ((csv.header || csv.safeFormulas || csv.utf8) && kind != "csv")
        throw UsageError{"--header, --encoding and --safe-formulas are options of the csv export"};
    // The comma-delimited file reads only the talkgroups; the others need the reference tables.
    if (!hasRefdir && kind != "csv")
        throw UsageError{"export " + kind + " reads the reference tables: give --refdir DIR"};
    // Without --refdir, which only csv allows, dir stays empty. A folder given with csv is checked
    // all the same, though the csv branch does not read it.
    const QString dir = hasRefdir ? folderOf(refdir) : QString();

    // The probe tells two failures apart: a file that cannot be opened gives the engine's own
    // message, and one that opens but is not accepted gives a fixed one. The export opens its own
    // table only after both checks.
    const auto probe = core::probeTalkgroupFile(db);
    if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
    if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
    engine::Table t;
    t.setPath(db);
    t.setReadOnly(true);
    t.open();
    // The Default order, as the main window shows the view, unless another is named.
    const std::string tagName = ordered ? order : "Default";
    // TagArea gives 0 for a tag the table lacks. Without --order that is accepted and no order is
    // set; with --order the command stops, since the records would otherwise come in an order the
    // caller did not ask for.
    if (const int tag = t.TagArea(tagName))
        t.SetOrder(tag);
    else if (ordered)
        throw UsageError{"no index tag " + order + " in " + db};
    // The filter is converted from UTF-8 to code page 1252 before the engine gets it, which
    // matters for accented letters. A false result from Query counts as a bad expression; without
    // --filter it is not called.
    if (filtered && !t.Query(engine::utf8ToCp1252(filter)))
        throw UsageError{"Invalid Query Expression: " + filter};

    core::SettingsStore settings;
    ConsolePrompter prompter;
    const QString out = QFileInfo(QString::fromStdString(args[1])).absoluteFilePath();
    exchange::ExportResult result;
    if (kind == "csv") {
        result = exchange::ExportCsv(t, out, prompter, csv);
    } else if (kind == "grp") {
        // classes owns the table until the end of this branch, so the plain pointer stays valid
        // during the export. It is null when the folder has no such file.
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
        // Returned rather than thrown, because status 2 stands for bad input, while 1 says that
        // OUT could not be written.
        return 1;
    }
    std::printf("%ld\n", result.records);
    return 0;
}

// Builds the import options in layers: the plain options, then the group-file preset, then --map,
// which has the last word on positions. Only then is FILE probed and opened for writing, the rules
// attached and the backup arranged, all before ImportTalkgroups runs.
int tgImport(Args args) {
    std::string map, system, user, cls, preset;
    exchange::TalkgroupImportOptions o;
    o.fromHex = takeFlag(args, "--hex");
    o.skipHeader = takeFlag(args, "--skip-header");
    if (takeOption(args, "--system", system)) o.system = QString::fromStdString(system);
    if (takeOption(args, "--user", user)) o.user = QString::fromStdString(user);
    if (takeOption(args, "--class", cls)) o.cls = QString::fromStdString(cls);
    const bool mapped = takeOption(args, "--map", map);
    if (takeOption(args, "--preset", preset) &&
        !exchange::talkgroupPresetByName(QString::fromStdString(preset), o.preset))
        throw UsageError{"--preset takes online-talkgroups or grp, not '" + preset + "'"};
    takeImportRunOptions(args, o.run);
    expectPositional(args, 2, kTgImportUsage);
    const QString textFile = QString::fromStdString(args[1]);
    if (!QFileInfo(textFile).isFile()) throw UsageError{"no such file: " + args[1]};
    // A group file is recognised by its name only while no preset was chosen. With "--preset
    // online-talkgroups" the name has no effect here.
    if (o.preset == exchange::TalkgroupPreset::Grp ||
        (o.preset == exchange::TalkgroupPreset::None &&
         exchange::isGrpFileName(QFileInfo(textFile).fileName())))
        exchange::applyGrpPreset(o);
    // Must follow applyGrpPreset, so that the preset cannot overwrite a mapped column. With "--map
    // CH_Name=4" the entry for CH_Name becomes "4", and fields not named keep what they had.
    if (mapped)
        for (const auto& [field, position] : parseMap(map, exchange::importFieldByName, kTgImportUsage))
            o.positions[size_t(field)] = position;

    const auto probe = core::probeTalkgroupFile(args[0]);
    if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
    if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
    // exportCommand has no such check, as it only reads; an import adds rows to FILE and leaves
    // the layout change to tg-open.
    if (probe.needsUpgrade)
        throw UsageError{"the file has an older layout: open it first (quorvane-cli tg-open)"};
    engine::Table t;
    t.setPath(args[0]);
    t.open();
    if (const int tag = t.TagArea("Default")) t.SetOrder(tag);
    core::TalkgroupRules rules;
    // The rules are attached to the open table and declared after it, so they are destroyed before
    // it.
    rules.attach(t);
    ConsolePrompter prompter;
    core::BulkBackup backup;
    // This only arranges the copy, through a callback placed in o.run, so it has to come before
    // ImportTalkgroups.
    keepBackupBefore(o.run, backup, args[0]);
    const auto r = exchange::ImportTalkgroups(t, &rules, textFile, o, prompter);
    // The backup is finished only when the import did not fail and posted at least one row.
    if (!r.failed && r.posted > 0) backup.finish();
    return reportImport(r.tally, o.run.dryRun, r.failed, r.error);
}

// Differs from tgImport in that the source is previewed first: the positions found there are the
// starting point for --map, and the same preview goes on to ImportFrequencies. The table is opened
// only after the options, the limits and the system name have passed.
int freqImport(Args args) {
    std::string refdir, system, map, preset, min, max;
    const bool avoid = takeFlag(args, "--avoid-duplicates");
    const bool mapped = takeOption(args, "--map", map);
    exchange::FrequencyImportOptions o;
    if (takeOption(args, "--preset", preset)) {
        if (preset != "online-frequencies")
            throw UsageError{"--preset takes online-frequencies, not '" + preset + "'"};
        o.onlinePreset = true;
    }
    if (takeOption(args, "--min", min)) o.minText = QString::fromStdString(min);
    if (takeOption(args, "--max", max)) o.maxText = QString::fromStdString(max);
    // The defaults pass through the same loop, so both limits are checked even when neither option
    // was given. The parsed number is dropped and the limits stay text: "850.5" is kept as typed,
    // while "850,5" and an empty value are refused.
    for (const QString* limit : {&o.minText, &o.maxText}) {
        bool ok = false;
        limit->toDouble(&ok);
        if (!ok)
            throw UsageError{"--min and --max take a frequency in MHz, not '" + limit->toStdString() + "'"};
    }
    takeImportRunOptions(args, o.run);
    if (!takeOption(args, "--refdir", refdir) || !takeOption(args, "--system", system))
        throw UsageError{std::string("usage: ") + kFreqImportUsage};
    expectPositional(args, 1, kFreqImportUsage);
    const QString dir = folderOf(refdir);
    const QString source = QString::fromStdString(args[0]);
    if (!QFileInfo(source).isFile()) throw UsageError{"no such file: " + args[0]};
    o.system = QString::fromStdString(system).trimmed();

    auto preview = exchange::previewFrequencySource(source, o.run.encoding);
    if (!preview.read) throw UsageError{preview.error.toStdString()};
    // Replaces the whole set of positions, so it has to come before the --map loop or the mapped
    // columns would be lost.
    o.positions = preview.positions;
    o.avoidDuplicates = avoid;
    if (mapped)
        for (const auto& [field, position] :
             parseMap(map, exchange::frequencyImportFieldByName, kFreqImportUsage))
            o.positions[size_t(field)] = position;
    // A usable --system name is needed only when no column supplies the system. With "--map
    // System=2" the position is not empty and the check passes whatever --system holds; otherwise
    // a blank name, already trimmed to nothing, and "***ALL***" are both refused.
    if (o.positions[exchange::FISystem].isEmpty() && (o.system.isEmpty() || o.system == "***ALL***"))
        throw UsageError{"Please enter a System name: --system names the system the frequencies belong to."};

    ConsolePrompter prompter;
    reftables::FrequenciesTable frequencies(prompter);
    frequencies.openAtStart(dir.toStdString());
    if (!frequencies.isOpen()) throw UsageError{prompter.failure("cannot open the frequencies table")};
    core::BulkBackup backup;
    // The path comes from the opened table, so the copy is made of the file actually in use.
    keepBackupBefore(o.run, backup, frequencies.table().path());
    const auto r = exchange::ImportFrequencies(frequencies.table(), source, preview, o, prompter);
    if (!r.failed && r.posted > 0) backup.finish();
    return reportImport(r.tally, o.run.dryRun, r.failed, r.error);
}

// Each entry ties a command word to its function, a synopsis and the longer help. The help repeats
// rules kept in the code above, such as the positions 1..99 and the preset names, so a change
// there needs the same change here.
const CommandRegistration registrations[] = {
    {"export", exportCommand,
     "export html|grp|csv --db FILE [--refdir DIR] OUT [--filter EXPR] [--order TAG] [--header] "
     "[--encoding utf-8|cp1252] [--safe-formulas]   (prints the records written)",
     "Writes the talkgroups of FILE under --filter, in the order of the index tag --order (the\n"
     "Default order without it, as the main window shows them), to OUT: the HTML report (html), a\n"
     "trunker group file (grp) or a comma-delimited file (csv). html and grp read the systems,\n"
     "frequencies and classes tables from --refdir DIR; csv needs none. The report settings and the\n"
     "group-file colour and priority sources come from the settings store.\n"
     "csv only: --header writes a first line naming the values (tg-import maps it by itself);\n"
     "--encoding utf-8 writes UTF-8 (with its byte-order mark) instead of Windows-1252;\n"
     "--safe-formulas puts an apostrophe before a text starting with = + - @ so a spreadsheet\n"
     "does not run it as a formula.\n"
     "OUT is written through a temporary file and replaced only when the export completed. Prints\n"
     "the number of records written.\n"
     "Exit status: 0 written; 1 OUT could not be written (an earlier OUT stays as it was); 2 bad input."},
    {"tg-import", tgImport,
     "tg-import FILE TEXTFILE [--map Field=pos|Field=Column Name,...] [--preset online-talkgroups|grp] "
     "[--system S] [--encoding utf-8|cp1252] [--dry-run] [--keep-going] [--update] [--truncate]",
     "Adds one talkgroup to FILE per row of TEXTFILE (tab- or comma-delimited; with commas, quoted\n"
     "values may hold commas, doubled quotes and line breaks), through the record rules.\n"
     "--map gives each field (System, Talkgroup, CH_Name, User, Class, Service, Notes, Bank, Channel,\n"
     "Lockout, Date, CustomTXT, CustomNum, CustomLog) a position 1..99 or a column name of the\n"
     "header row (\"CH_Name=Alpha Tag\"). A first row naming the columns is recognised and never\n"
     "imported; without --map, a header naming the fields (as export csv --header writes) maps itself.\n"
     "System, User and Class without a column take --system, --user and --class; --hex reads the\n"
     "talkgroup as hexadecimal; --skip-header drops a first row whatever it holds.\n"
     "--preset online-talkgroups reads the online databases' talkgroup CSV by its header (Decimal,\n"
     "Alpha Tag, Description, Tag, Category, Mode into CustomTXT); --preset grp, or a file named like\n"
     "XXXXGRP.TXT, reads a trunker group file (hexadecimal ID first, the name fourth).\n"
     "The encoding is found (a UTF-8 mark, or valid UTF-8 that is not plain ASCII, is UTF-8; otherwise\n"
     "Windows-1252); --encoding names it. A file that is not text is refused.\n"
     "Every row is checked first; a refused row (named by line, field and value) adds nothing at all,\n"
     "unless --keep-going skips it. Text longer than its field is refused, or cut and counted with\n"
     "--truncate. A row whose System and Talkgroup are stored already is skipped and counted, or\n"
     "replaces the stored row with --update. --dry-run checks and counts, changing nothing.\n"
     "Before it changes FILE the import keeps a copy in the data folder (tg-undo puts it back).\n"
     "Prints what was added, updated, skipped and cut.\n"
     "Exit status: 0 every row imported or skipped as a counted duplicate; 1 --keep-going skipped\n"
     "refused rows (counted and named); 2 bad input, nothing added."},
    {"freq-import", freqImport,
     "freq-import --refdir DIR SOURCE --system S [--map Field=pos|Field=Column Name,...] "
     "[--preset online-frequencies] [--avoid-duplicates] [--min MHZ] [--max MHZ] [same options as tg-import]",
     "Adds frequencies to the frequencies table of DIR from SOURCE: a DBF table (fields matched by\n"
     "name, --map overrides), delimited text (--map System, Frequency, Channel, CallSign, Notes,\n"
     "Location = a position 1..99 or a header column name) or a trunker frequency list (taken whole).\n"
     "--preset online-frequencies reads an online database's frequency CSV by its header (Frequency or\n"
     "Frequency Output; Description into Notes, Alpha Tag into Location). From tables and text, only\n"
     "--min to --max MHz (850.0000 to 999.9999) is kept, never a mutual-aid frequency, and with\n"
     "--avoid-duplicates not a frequency equal to the one before; those are counted as left out.\n"
     "A System and Frequency stored already is a duplicate. --system must name a system.\n"
     "--encoding, --dry-run, --keep-going, --update and --truncate and the exit status as tg-import."},
};

} // namespace

} // namespace qv::cli
