// snapshot-list and snapshot-restore: the snapshots uploads leave in the data folder, and writing
// one back into the scanner (after a snapshot of what that overwrites).
#include "cli/cli.h"
#include "cli/console_prompter.h"
#include "cli/scanner_end.h"
#include "cli/upload_report.h"

#include "core/data_folder.h"
#include "core/settings_store.h"
#include "snapshots/channel_snapshot.h"
#include "snapshots/snapshot_files.h"
#include "snapshots/snapshot_folder.h"
#include "snapshots/trunked_snapshot.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace qv::cli {

namespace {

// Listing and restoring read the folder: one named with --data must be there.
QString existingDataFolder(Args& args) {
    // Takes --data out of args, so it must run before the positional arguments are counted. Only a
    // folder named by the user is checked; the default path is returned as it is, whether or not
    // it exists.
    std::string text;
    if (!takeOption(args, "--data", text)) return core::dataFolderPath();
    const QString folder = QString::fromStdString(text);
    if (!QFileInfo(folder).isDir()) throw UsageError{text + ": no such directory"};
    return folder;
}

int snapshotList(Args args) {
    const char* use = "quorvane-cli snapshot-list [--data DIR]";
    const QString data = existingDataFolder(args);
    expectPositional(args, 0, use);
    const auto list = snapshots::listSnapshots(snapshots::snapshotFolder(data));
    // No snapshots is not a failure: the status is 0 and the note goes to standard error, so a
    // script reading standard output gets no lines at all.
    if (list.empty()) {
        std::fprintf(stderr, "No snapshots in %s.\n",
                     QDir::toNativeSeparators(snapshots::snapshotFolder(data)).toUtf8().constData());
        return 0;
    }
    // A complete snapshot has four tab-separated fields; the fifth is added only when unread items
    // are recorded.
    for (const auto& s : list)
        printLine(
            s.name + '\t' + s.taken.toString("yyyy-MM-dd HH:mm:ss") + '\t' + s.model + '\t' + s.rangeText() +
            (s.unread.isEmpty() ? QString()
                                : "\tINCOMPLETE: " + snapshots::itemCount(s.unread.size()) + " not read"));
    return 0;
}

// The flags, the snapshot's name and its model are all checked before the port is opened, so bad
// input ends with status 2 and the scanner untouched. From the opening on, failures reported here
// return 1.
int snapshotRestore(Args args) {
    const char* use = "quorvane-cli snapshot-restore SNAPSHOT --port P --model N [--baud B] "
                      "[--standard-timing] [--data DIR] "
                      "[--no-snapshot] [--no-verify] [--allow-incomplete-snapshot]";
    ConsolePrompter prompter;
    // Sets up the link without opening the port. The scanner flags leave args here, and --model is
    // required because the snapshot's model is compared with it below.
    ScannerEnd end(prompter, takeScannerOptions(args, use));
    const int model = end.options.model;
    snapshots::GuardOptions guard;
    guard.dataFolder = existingDataFolder(args);
    // Snapshot and read-back are on by default; the flags switch them off, hence the negation.
    guard.snapshot = !takeFlag(args, "--no-snapshot");
    guard.verify = !takeFlag(args, "--no-verify");
    if (takeFlag(args, "--allow-incomplete-snapshot"))
        guard.incomplete = snapshots::IncompleteSnapshot::Allow;
    expectPositional(args, 1, use);
    snapshots::SnapshotInfo info;
    const QString wanted = QString::fromStdString(args[0]);
    // Looks in the same data folder the new snapshot will be kept in, and fills info, on which the
    // model check and the choice of restore depend.
    if (!snapshots::findSnapshot(snapshots::snapshotFolder(guard.dataFolder), wanted, &info))
        throw UsageError{args[0] + ": no such snapshot (snapshot-list names them)"};
    // The comparison uses the model index; the names serve only for the message.
    if (info.modelIndex != model)
        throw UsageError{args[0] + " was taken from a " + info.model.toStdString() + ", not a " +
                         scanner::configurationName(model).toStdString()};

    core::SettingsStore settings;
    // open() has already printed the reason, so only the status is left to give.
    if (!end.open(prompter)) return 1;
    // Drops what was gathered while the port was opened, so that later reports are about the
    // restore alone.
    prompter.messages.clear();
    printNote("Restoring " + info.rangeText() + " from " + info.name + "...");
    // The two kinds end differently: the channel branch leaves the ending and the exit status to
    // finishChannelUpload, while the trunked branch closes the port and reports by itself below.
    if (info.kind == snapshots::SnapshotKind::Channels) {
        const auto g = snapshots::restoreChannelSnapshot(
            end.link, prompter, settings, info.path, guard, [](int, const QString& t) { printLine(t); },
            printNote);
        return finishChannelUpload(g, end, prompter);
    }
    const auto g = snapshots::restoreTrunkedSnapshot(
        end.link, prompter, settings, info.path, guard, [](const QString& t) { printLine(t); }, printNote);
    // Closed before the outcome is examined, so that none of the returns below leaves the port
    // open.
    end.link.CloseScannerPort();
    prompter.printWarnings();
    // Stopped before the upload began. The hint about allowing an incomplete snapshot is added
    // only when that was the cause, as it would not help with another error.
    if (g.stoppedBeforeUpload) {
        std::fprintf(stderr, "%s%s\n", g.error.toUtf8().constData(),
                     g.snapshotIncomplete ? kAllowIncompleteHint : "");
        return 1;
    }
    if (!g.completed) return 1;
    // The read-back is reported even when some items were not restored, so the user still sees the
    // differences. Missing items then force status 1: a verify result of 0 with two items not
    // restored gives 1, and with none it stays 0.
    const int verify = reportVerify(g.verifyError, g.differences, g.unreadable);
    return g.notRestored.isEmpty() ? verify : 1;
}

const CommandRegistration registrations[] = {
    {"snapshot-list", snapshotList, "snapshot-list [--data DIR]",
     "Lists the snapshots uploads took, newest first, one a line, tab-separated:\n"
     "NAME  DATE TIME  MODEL  RANGE, and for a snapshot that could not read every item a fifth\n"
     "field \"INCOMPLETE: N items not read\". They are in DIR/Snapshots (DIR: --data, else\n"
     "QUORVANE_DATA_DIR, else ~/.local/share/Quorvane). Channel snapshots are bank files; a trunked\n"
     "bank's snapshot is a folder of DBF tables with a README.TXT that describes them. The items an\n"
     "incomplete snapshot lacks are named in NAME.UNREAD.TXT beside a bank file, UNREAD.TXT in a folder."},
    {"snapshot-restore", snapshotRestore,
     "snapshot-restore SNAPSHOT --port P --model N [--baud B] [--standard-timing] [--data DIR] "
     "[--no-snapshot] [--no-verify] [--allow-incomplete-snapshot]",
     "Writes a snapshot (its name as snapshot-list prints it, or its path) back into the scanner:\n"
     "a channel snapshot to the channels it came from, a trunked one to its bank. What the restore\n"
     "overwrites is itself kept as a new snapshot first, and the result is read back and compared.\n"
     "Items an incomplete snapshot could not read are named and left as the scanner has them. A new\n"
     "snapshot that cannot read every item (even on a second try) stops the restore before anything\n"
     "is written, naming them, unless --allow-incomplete-snapshot is given.\n"
     "Exit status: 0 restored and verified; 1 the scanner did not answer, the snapshot could not be\n"
     "taken or is incomplete, the restored snapshot lacks items, the read-back could not read an\n"
     "item, or it found differences (tab-separated lines after the status lines);\n"
     "2 bad arguments, no such snapshot, or a snapshot of another model."},
};

} // namespace

} // namespace qv::cli
