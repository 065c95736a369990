// The tg-* commands: talkgroup databases created, filled and opened as the program does.
#include "cli/cli.h"
#include "cli/console_prompter.h"

#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "engine/codepage.h"
#include "engine/value_text.h"

#include <QFileInfo>
#include <iostream>

namespace qv::cli {

namespace {

int tgNew(Args args) {
    const bool force = takeFlag(args, "--force");
    expectPositional(args, 1, "quorvane-cli tg-new FILE [--force]");
    refuseExisting(args[0], force);
    core::SettingsStore settings;
    ConsolePrompter prompter;
    makeNewTable(args[0], [&](const std::string& path) {
        core::TalkgroupDatabase db(settings, prompter);
        db.setRemembersStartupFile(false);
        if (!db.newFile(QString::fromStdString(path))) return prompter.failure("New failed");
        const bool indexed = !db.table().tags().empty();
        db.close();
        return indexed ? std::string() : prompter.failure("Index Creation failed.");
    });
    prompter.printWarnings();
    return 0;
}

int tgAdd(Args args) {
    expectPositional(args, 1, "quorvane-cli tg-add FILE < talkgroups.tsv");
    const auto& layout = core::talkgroupLayout();
    const auto rows = readCheckedRows(layout, false);
    auto probe = core::probeTalkgroupFile(args[0]);
    if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
    if (!probe.accepted) throw UsageError{"Not a Quorvane File."};
    if (probe.needsUpgrade)
        throw UsageError{"the file has an older layout: open it first (quorvane-cli tg-open)"};
    engine::Table t;
    t.setPath(args[0]);
    t.open();
    core::TalkgroupRules rules;
    rules.attach(t);
    appendAllOrNothing(
        t, rows.size(),
        [&](size_t r) {
            for (size_t i = 0; i < rows[r].size(); ++i)
                if (i != 14) t.setString(layout[i].name, rows[r][i]); // the sort form is derived, never taken
        },
        "talkgroup");
    return 0;
}

int tgOpen(Args args) {
    expectPositional(args, 1, "quorvane-cli tg-open FILE");
    core::SettingsStore settings;
    ConsolePrompter prompter;
    core::TalkgroupDatabase db(settings, prompter);
    db.setRemembersStartupFile(false);
    auto probe =
        core::probeTalkgroupFile(QFileInfo(QString::fromStdString(args[0])).absoluteFilePath().toStdString());
    const size_t fieldsBefore = probe.opened ? [&] {
        engine::Table t;
        t.setPath(args[0]);
        t.setReadOnly(true);
        t.open();
        return t.fields().size();
    }() : 0;
    if (!db.openFile(QString::fromStdString(args[0]))) throw UsageError{prompter.failure("Open failed")};
    prompter.printWarnings();
    auto& t = db.table();
    std::printf("opened %s\n", t.fileName().c_str());
    if (probe.needsUpgrade && fieldsBefore < 17)
        std::printf("upgraded from %zu fields\n", fieldsBefore);
    else if (probe.needsUpgrade)
        std::printf("upgraded CH_NAME to 16 characters\n");
    std::printf("records %ld\n", t.RecCount());
    std::printf("order %s\n",
                t.IndexOrder() > 0 ? t.tags()[size_t(t.IndexOrder() - 1)].name.c_str() : "none");
    return 0;
}

const CommandRegistration registrations[] = {
    {"tg-new", tgNew, "tg-new FILE [--force]                  (a new talkgroup database)",
     "Creates an empty talkgroup database with its index, as File > New makes it.\n"
     "An existing FILE is refused (exit 2) unless --force is given.\n"
     "The program's start-up file is left as it is."},
    {"tg-add", tgAdd, "tg-add FILE                            (17 tab-separated fields per line on stdin)",
     "Adds one talkgroup per line of standard input: up to 17 tab-separated UTF-8 fields in file\n"
     "order (System, Talkgroup, CH_Name, User, Class, Service, Notes, Bank, Channel, Lockout, Date\n"
     "MM/DD/YYYY, CustomTXT, CustomNum, CustomLog, TalkgroupS, BeepAlert, Record; T/F for logicals).\n"
     "The record rules run as in the program; TalkgroupS is always derived.\n"
     "Every line is checked first: a bad value, or text the table cannot hold (outside\n"
     "Windows-1252), is refused with its line and field and nothing is added (exit 2)."},
    {"tg-open", tgOpen, "tg-open FILE                           (probe, upgrade and index as Open does)",
     "Opens FILE as File > Open does: older layouts are upgraded and the default index is built.\n"
     "Prints the file name, any upgrade, the record count and the index order.\n"
     "The program's start-up file is left as it is."},
};

} // namespace

} // namespace qv::cli
