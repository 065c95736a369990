// The ch-* commands: Channel Manager bank files created, filled, opened and listed as the window does.
#include "cli/cli.h"
#include "cli/console_prompter.h"
#include "cli/import_options.h"

#include "channels/bank_file.h"
#include "channels/beaconlog_import.h"
#include "channels/channel_grid.h"
#include "channels/channel_rules.h"
#include "channels/text_import.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "engine/codepage.h"
#include "engine/value_text.h"

#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <map>

namespace qv::cli {

namespace {

// Opens a bank file after the layout check, in the window's order (the tag is built when missing),
// without touching the start-up keys.
void openBank(channels::BankFile& file, ConsolePrompter& prompter, const std::string& path) {
    // Tested apart from the open, so a mistyped path is named as such instead of being reported as
    // a failed open. Both failures throw UsageError, so a caller can use file.table() right after
    // openBank returns.
    if (!QFileInfo::exists(QString::fromStdString(path))) throw UsageError{path + ": no such file"};
    if (!file.openFile(QString::fromStdString(path), false))
        throw UsageError{prompter.failure("Open failed")};
}

// makeNewTable gets the path to create and a callback that builds the bank there. The callback
// answers with an empty string for success or with the failure text, so its results must keep to
// that convention.
int chNew(Args args) {
    const bool force = takeFlag(args, "--force");
    expectPositional(args, 1, "quorvane-cli ch-new FILE [--force]");
    refuseExisting(args[0], force);
    core::SettingsStore settings;
    ConsolePrompter prompter;
    makeNewTable(args[0], [&](const std::string& path) {
        channels::BankFile file(settings, prompter);
        // Has to come before newFile, so that a bank made from the command line leaves the
        // start-up keys alone.
        file.setRemembersStartupFile(false);
        if (!file.newFile(QString::fromStdString(path))) return prompter.failure("New failed");
        // newFile can succeed and still leave the table without its tag, so the index is tested
        // separately. The answer is taken before close() because the table is not to be asked
        // afterwards.
        const bool indexed = !file.table().tags().empty();
        file.close();
        return indexed ? std::string() : prompter.failure("Index Creation failed.");
    });
    prompter.printWarnings();
    return 0;
}

// Opens the bank itself instead of through openBank, since this command calls openFile without the
// second argument and then reports the row counts.
int chOpen(Args args) {
    expectPositional(args, 1, "quorvane-cli ch-open FILE");
    const QString path = QString::fromStdString(args[0]);
    if (!QFileInfo::exists(path)) throw UsageError{args[0] + ": no such file"};
    core::SettingsStore settings;
    ConsolePrompter prompter;
    channels::BankFile file(settings, prompter);
    file.setRemembersStartupFile(false);
    if (!file.openFile(path)) throw UsageError{prompter.failure("Open failed")};
    prompter.printWarnings();
    std::printf("ok %ld rows\n", file.table().QueryRecCount());
    // The note goes to standard error, so standard output holds just the "ok" line for a script to
    // read. Hidden rows are no failure: the exit status stays 0.
    if (const long hidden = file.hiddenRowCount())
        std::fprintf(stderr,
                     "note: %ld rows repeat the channel and mode of another row and are not shown "
                     "(ch-list --all lists them)\n",
                     hidden);
    return 0;
}

// Reads standard input to its end before the bank is opened. Values belong to fields by position:
// the third value of a line goes into the third field of bankFileLayout(), whatever it contains.
int chAdd(Args args) {
    expectPositional(args, 1, "quorvane-cli ch-add FILE < rows.tsv");
    const auto& layout = channels::bankFileLayout();
    const auto rows = readCheckedRows(layout, true);
    core::SettingsStore settings;
    ConsolePrompter prompter;
    channels::BankFile file(settings, prompter);
    openBank(file, prompter, args[0]);
    engine::Table& t = file.table();
    // The rules must be attached before the first append, because they fill in the new row that
    // the callback below then writes over. Declared after file, they are also destroyed before the
    // table they are attached to.
    channels::ChannelRules rules(settings);
    rules.attach(t);
    // The callback fills one row, number r of the input; going through the rows and undoing them
    // together is left to appendAllOrNothing.
    appendAllOrNothing(
        t, rows.size(),
        [&](size_t r) {
            // An empty value keeps what the new-row rules put there (defaults and Easy Add).
            for (size_t i = 0; i < rows[r].size(); ++i)
                if (!rows[r][i].empty()) t.setString(layout[i].name, rows[r][i]);
        },
        "row");
    return 0;
}

// The columns come from the stored grid settings, so the number and order of the values on a line
// can differ from one user's settings to another's.
int chList(Args args) {
    const bool all = takeFlag(args, "--all");
    expectPositional(args, 1, "quorvane-cli ch-list FILE [--all]");
    core::SettingsStore settings;
    ConsolePrompter prompter;
    channels::BankFile file(settings, prompter);
    openBank(file, prompter, args[0]);
    engine::Table& t = file.table();
    const auto columns = channels::storedGridColumns(settings);
    std::string out;
    // With --all the rows that repeat another row's channel and mode are listed too; these are the
    // ones ch-open counts in its note.
    for (long r : channels::rowsInWindowOrder(t, all)) {
        const uint8_t* rec = t.recordData(r);
        bool first = true;
        for (const auto& c : columns) {
            // The tab goes before each column but the first, so a line of 5 columns has 4 tabs and
            // an empty value still keeps its place.
            if (!first) out += '\t';
            first = false;
            // c.field counts from 1 while fields() counts from 0: field 1 is fields()[0]. A column
            // with field 0 would index far outside the list.
            out += channels::displayText(t.fields()[size_t(c.field - 1)], rec).toStdString();
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Takes the options out of args first, then counts the two file names, and opens the bank after
// the whole command line has been checked. A bad --map or --auto-number therefore leaves the bank
// untouched.
int chImportText(Args args) {
    const char* use =
        "quorvane-cli ch-import-text FILE TEXTFILE [--map Field=pos|Field=Column Name,...] "
        "[--preset online-frequencies] [--skip-header] [--auto-number N] [--encoding utf-8|cp1252] "
        "[--dry-run] [--keep-going] [--update] [--truncate]";
    std::string map, start, preset;
    const bool mapped = takeOption(args, "--map", map);
    channels::TextImportOptions o;
    o.skipHeader = takeFlag(args, "--skip-header");
    const bool autoNumber = takeOption(args, "--auto-number", start);
    if (takeOption(args, "--preset", preset)) {
        if (preset != "online-frequencies")
            throw UsageError{"--preset takes online-frequencies, not '" + preset + "'"};
        o.onlinePreset = true;
    }
    takeImportRunOptions(args, o.run);
    expectPositional(args, 2, use);
    // The preset finds its columns by the header, so it can do without --map. When both are given,
    // the map's entries are still stored in o next to the preset.
    if (!mapped && !o.onlinePreset) throw UsageError{std::string("usage: ") + use};
    // Field names as the bank file spells them, or as the import dialog labels them.
    const std::map<QString, channels::ImportField> aliases = {
        {"LOCKOUT", channels::ImportLockOut},       {"LOCKEDOUT", channels::ImportLockOut},
        {"RECORD", channels::ImportRecord},         {"CUSTOM", channels::ImportCustomLog},
        {"CUSTOMLOGIC", channels::ImportCustomLog}, {"BEEP", channels::ImportBeepAlert}};
    // Pairs are cut at commas, so a column name holding a comma cannot be given here. An equals
    // sign can: "Tone=PL=Out" is cut at the first one and gives the column "PL=Out".
    for (const QString& pair : QString::fromStdString(map).split(',', Qt::SkipEmptyParts)) {
        const QString name = pair.section('=', 0, 0).trimmed().toUpper();
        const QString column = pair.section('=', 1).trimmed();
        bool number = false;
        const int position = column.toInt(&number);
        // A whole number is taken as a position, so a column headed "7" has to be given by its
        // place. 0 is refused because it means "no position" in TextImportOptions, and "Tone"
        // without an equals sign fails as an empty column.
        if (column.isEmpty() || (number && (position < 1 || position > 99)))
            throw UsageError{"--map takes Field=position pairs with positions 1 to 99 or a column name "
                             "of the header row, not '" +
                             pair.toStdString() + "'"};
        int field = -1;
        for (int f = 0; f < channels::kImportFieldCount; ++f)
            if (name == QString(channels::importFieldName(channels::ImportField(f))).toUpper()) field = f;
        // The aliases are tried after the bank file's own names, so they cannot hide one.
        // "lockout=5" matches no field name, is found here and sets positions[9], the place of
        // ImportLockOut.
        if (field < 0 && aliases.count(name)) field = aliases.at(name);
        if (field < 0) throw UsageError{"--map: no field named " + pair.section('=', 0, 0).toStdString()};
        // A field given twice keeps the later value of the same kind. Given once by number and
        // once by name, it keeps both, and the name wins in the import.
        if (number)
            o.positions[size_t(field)] = position;
        else
            o.columns[size_t(field)] = column;
    }
    if (autoNumber) {
        // Looks in both arrays, because --map may have given Channel by position or by name. This
        // is why the number is parsed after the map.
        if (o.positions[channels::ImportChannel] || !o.columns[channels::ImportChannel].isEmpty())
            throw UsageError{"--auto-number numbers the channels itself: leave Channel out of --map"};
        try {
            size_t used = 0;
            o.startingNumber = std::stoi(start, &used);
            // stoi stops at the first character that is no digit, so "12x" gives 12 with used 2
            // against a length of 3 and is refused. The throw lands in the catch below, which
            // gives one message for text, overflow and range alike.
            if (used != start.size() || o.startingNumber < 1 || o.startingNumber > 9999)
                throw std::exception();
        } catch (const std::exception&) {
            throw UsageError{"--auto-number needs a channel number from 1 to 9999, not '" + start + "'"};
        }
    }
    if (!QFileInfo::exists(QString::fromStdString(args[1]))) throw UsageError{args[1] + ": no such file"};
    core::SettingsStore settings;
    ConsolePrompter prompter;
    channels::BankFile file(settings, prompter);
    openBank(file, prompter, args[0]);
    channels::ChannelRules rules(settings);
    rules.attach(file.table());
    core::BulkBackup backup;
    // Comes before the import, while the bank still holds its old rows. finish() is called after a
    // run that added or updated at least one row; a refused or empty import does not reach it.
    keepBackupBefore(o.run, backup, file.table().path());
    const auto r = channels::importTextFile(file.table(), QString::fromStdString(args[1]), o, prompter);
    if (r.ran && r.rows > 0) backup.finish();
    return reportImport(r.tally, o.run.dryRun, !r.ran, r.error);
}

int chImportBl(Args args) {
    const char* use = "quorvane-cli ch-import-bl BLFILE NEWFILE [--use-bl-numbers]";
    const bool useNumbers = takeFlag(args, "--use-bl-numbers");
    expectPositional(args, 2, use);
    const QString from = QFileInfo(QString::fromStdString(args[0])).absoluteFilePath();
    // An empty text means the layout is fine. Checking the source before newFile keeps a wrong
    // BLFILE from leaving an empty bank behind.
    const QString problem = channels::beaconlogLayoutProblem(from);
    if (!problem.isEmpty()) throw UsageError{problem.toStdString()};
    if (QFileInfo::exists(QString::fromStdString(args[1])))
        throw UsageError{args[1] + " already exists; the import writes a new bank file"};
    core::SettingsStore settings;
    ConsolePrompter prompter;
    channels::BankFile file(settings, prompter);
    file.setRemembersStartupFile(false);
    if (!file.newFile(QString::fromStdString(args[1]))) throw UsageError{prompter.failure("New failed")};
    if (file.table().tags().empty()) {
        // Made without its index (a full disk): the half-made file goes.
        file.close();
        // The file is closed before it is deleted, since DeleteTable works by path and an open
        // file cannot be removed on every platform.
        engine::Table::DeleteTable(args[1]);
        throw UsageError{args[1] + " was not created: " + prompter.failure("Index Creation failed.")};
    }
    channels::ChannelRules rules(settings);
    rules.attach(file.table());
    // Without a dialog every bank continues where the last one ended, unless the Beaconlog numbers
    // are asked for from the start.
    const auto r = channels::importBeaconlog(
        from, file, rules, prompter,
        [useNumbers](channels::BeaconlogBankQuestion& q) { q.keepBeaconlogNumbers = useNumbers; });
    prompter.printWarnings();
    // The warnings are printed ahead of this test, so they also appear when the import did not
    // run.
    if (!r.ran) return 1;
    std::printf("%d channels imported into %s\n", r.channels, file.table().fileName().c_str());
    return 0;
}

// Nothing reads this array by name; constructing its entries at program start is what makes the
// commands known. A new command needs an entry here, and the optional third text is its longer
// help.
const CommandRegistration registrations[] = {
    {"ch-import-text", chImportText,
     "ch-import-text FILE TEXTFILE [--map Field=pos|Field=Column Name,...] [--preset online-frequencies] "
     "[--skip-header] [--auto-number N] [same options as tg-import]",
     "Adds one channel to the bank file FILE per row of the comma-delimited TEXTFILE (quoted values\n"
     "may hold commas), through the channel rules. --map gives each field (Channel, Frequency, Mode,\n"
     "Tone, Trunked, User, Class, Service, AlphaTag, ChannelLO, Delay, StepSize, Tape, BeepAlert,\n"
     "Attenuate, CustomLog) a position 1..99 or a column name of the header row. Without a Channel,\n"
     "channels are numbered from --auto-number N (1).\n"
     "--preset online-frequencies reads an online database's frequency CSV by its header: Frequency\n"
     "(or Frequency Output), Tone (PL Tone, Output Tone: CSQ or empty is none, 127.3 PL or D023N gives\n"
     "the tone), Alpha Tag, Mode (FM, NFM, AM, WFM; FMN and other spellings mapped), Description into\n"
     "Service, Tag into Class.\n"
     "A channel the bank holds already is a duplicate. --encoding, --dry-run, --keep-going, --update,\n"
     "--truncate and the exit status as tg-import (1: rows were skipped, counted and named)."},
    {"ch-import-bl", chImportBl, "ch-import-bl BLFILE NEWFILE [--use-bl-numbers]"},
    {"ch-new", chNew, "ch-new FILE [--force]                  (a new Channel Manager bank file)"},
    {"ch-open", chOpen, "ch-open FILE                           (layout check and index as Open does)"},
    {"ch-add", chAdd, "ch-add FILE                            (20 tab-separated fields per line on stdin)"},
    {"ch-list", chList,
     "ch-list FILE [--all]                   (the rows as the Channel Manager grid shows them)"},
};

} // namespace

} // namespace qv::cli
