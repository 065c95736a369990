// tg-undo: the copy taken before the last import, mass change or bulk delete put back.
#include "cli/cli.h"

#include "core/bulk_backup.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace qv::cli {

namespace {

int tgUndo(Args args) {
    const bool list = takeFlag(args, "--list");
    expectPositional(args, 1, "quorvane-cli tg-undo FILE [--list]");
    const QString path = QFileInfo(QString::fromStdString(args[0])).absoluteFilePath();
    if (!QFileInfo(path).isFile()) throw UsageError{args[0] + ": no such file"};
    if (list) {
        for (const auto& e : core::listBulkBackups(path))
            std::printf("%s\t%s\t%s%s\n", e.when.toString("yyyy-MM-dd HH:mm:ss").toUtf8().constData(),
                        e.operation.toUtf8().constData(),
                        QDir::toNativeSeparators(e.folder).toUtf8().constData(),
                        e.finished ? "" : "\t(did not finish)");
        return 0;
    }
    const core::UndoCheck check = core::checkUndo(path);
    QString error;
    if (!core::undoBulkChange(check, &error)) throw UsageError{error.toStdString()};
    std::printf("undid the %s of %s\n", check.entry.operation.toUtf8().constData(),
                check.entry.when.toString("yyyy-MM-dd HH:mm:ss").toUtf8().constData());
    return 0;
}

const CommandRegistration registrations[] = {
    {"tg-undo", tgUndo,
     "tg-undo FILE [--list]                  (undo the last import, mass change or bulk delete)",
     "Puts FILE (a talkgroup database, bank file or reference table) back as it was before its last\n"
     "import, mass change or bulk delete, from the copy kept in the data folder's Backups folder (the\n"
     "last ten are kept). Refused, with the reason, when FILE was changed since in a way the copy\n"
     "would lose. --list shows the copies of FILE, newest first.\n"
     "Exit status: 0 undone (or listed); 2 nothing to undo or refused, FILE unchanged."},
};

} // namespace

} // namespace qv::cli
