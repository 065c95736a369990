/*
 * Opens, creates, repairs and upgrades the talkgroup table, using TableFile for the file work.
 * openFile and openStartupFile take a file through the same stages: probe its fields, get consent
 * for an upgrade, clear up an interrupted rebuild, upgrade if needed, open, choose the order and
 * call finish(). access_ holds what the last file check found and decides whether the table is
 * opened read-only and whether a repair is possible. Before a damaged file is rewritten, a copy of
 * it must have been made.
 */
#include "core/talkgroup_file.h"

#include "core/app_info.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qv::core {

// The order matters as much as the names: probeTalkgroupFile compares a file's fields with this
// list by position and reads the third one's width. A new field therefore belongs at the end, with
// the counts in the probe changed to match.
const std::vector<FieldLayout>& talkgroupLayout() {
    static const std::vector<FieldLayout> layout = {
        {"System", 'C', 20, 0},   {"Talkgroup", 'C', 11, 0}, {"CH_Name", 'C', 16, 0},
        {"User", 'C', 20, 0},     {"Class", 'C', 20, 0},     {"Service", 'C', 44, 0},
        {"Notes", 'C', 80, 0},    {"Bank", 'C', 4, 0},       {"Channel", 'N', 5, 0},
        {"Lockout", 'L', 1, 0},   {"Date", 'D', 8, 0},       {"CustomTXT", 'C', 20, 0},
        {"CustomNum", 'N', 9, 5}, {"CustomLog", 'L', 1, 0},  {"TalkgroupS", 'C', 11, 0},
        {"BeepAlert", 'L', 1, 0}, {"Record", 'L', 1, 0},
    };
    return layout;
}

// Returns a bare name, not a path. With prefix "TG" and TG1.DBF and TG2.DBF present it gives
// TG3.DBF; a gap in the numbers is filled first. Nothing is created, so the name is not reserved.
QString proposeFileName(const QString& directory, const QString& prefix) {
    QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    for (int n = 1;; ++n) {
        QString name = prefix + QString::number(n) + ".DBF";
        if (!QFileInfo::exists(dir.filePath(name))) return name;
    }
}

// The result has three levels: not opened (engineError says why), opened but not accepted (a table
// of another kind), and accepted, perhaps with an upgrade due.
ProbeResult probeTalkgroupFile(const std::string& path) {
    ProbeResult r;
    const TableProbe probe = probeTable(path);
    if (!probe.opened) {
        r.engineError = engineText(probe.error);
        return r;
    }
    r.opened = true;
    const auto& fields = probe.fields;
    // The upper bound also keeps the index into the 17-entry layout below in range.
    if (fields.size() < 15 || fields.size() > 17) return r;
    for (size_t i = 0; i < fields.size(); ++i) {
        const char want = talkgroupLayout()[i].type;
        const char have = fields[i].type;
        // Types are compared and names are not. The engine's two numeric types, N and F, both pass
        // where the layout wants N.
        const bool ok = want == 'N' ? (have == 'N' || have == 'F') : have == want;
        if (!ok) return r;
    }
    r.accepted = true;
    // A 16-field file lacks Record, which every new record sets: it is upgraded like a 15-field one.
    r.needsUpgrade = fields.size() < 17 || fields[2].width == 10;
    return r;
}

// The last two values are `unique` and `reopenSharedAfterRepair`: the tag accepts duplicate keys,
// and the file goes back to shared use after a missing tag was built.
TalkgroupDatabase::TalkgroupDatabase(SettingsStore& settings, Prompter& prompter)
    : TableFile({talkgroupLayout(), kDefaultTagExpression, false, true}, prompter), settings_(settings) {}

QString TalkgroupDatabase::caption() const {
    if (!isOpen()) return kProgramTitle;
    const QString name = QString(kProgramTitle) + " - " + QString::fromStdString(table().fileName());
    // Asked before readOnly(), because a file that was cut short is opened read-only too and
    // should show the fuller label.
    if (damaged()) return name + " (damaged, read-only)";
    return readOnly() ? name + " (read-only)" : name;
}

// Checks the file first, since read-only must be set before the open. A repair closes and reopens
// the table, so the result is taken from isOpen() at the end. Callers run finish() themselves.
bool TalkgroupDatabase::openChecked(bool offerRepair) {
    access_ = checkFileAccess(table().path());
    table().setReadOnly(!access_.writable || access_.cutShort);
    if (!openTable(false)) return false;
    if (access_.cutShort && offerRepair) {
        const QString name = QString::fromStdString(table().fileName());
        // Declining the question shows no second message, and the file stays open read-only.
        if (access_.writable && prompter_.question(cutShortText(name, access_) + "\n\nRepair it now?"))
            repair();
        else if (!access_.writable)
            prompter_.message(cutShortText(name, access_) + "\n\nThe file cannot be written here, so it "
                                                            "cannot be repaired in place.",
                              Prompter::Icon::Warning);
    }
    return isOpen();
}

// For a repair asked for on a file already open. Repairs offered by openChecked skip this finish()
// because the code that opens the file runs it.
bool TalkgroupDatabase::repairDamagedFile() {
    if (!repair()) return false;
    finish();
    return true;
}

// Keeps a copy, rebuilds the table from its readable records under the same path, then opens it
// again. On failure stayReadOnly tries to bring the file back if it was closed meanwhile.
bool TalkgroupDatabase::repair() {
    if (!damaged()) return false;
    const std::string path = table().path();
    const QString name = QString::fromStdString(table().fileName());
    auto stayReadOnly = [&](const QString& why) {
        prompter_.message(name + " was not repaired and nothing in it was changed: " + why,
                          Prompter::Icon::Warning);
        // Passing false keeps openChecked from offering the repair again, which would lead
        // straight back here.
        if (!isOpen()) openChecked(false);
        return false;
    };
    if (!access_.writable) return stayReadOnly("the file cannot be written.");
    table().close();
    // The damaged file (and its index) are kept as they are before anything is rewritten.
    const std::string copy = damagedCopyName(path);
    std::string error;
    // A copy name that is already taken stops the repair as well: without a fresh copy nothing is
    // rewritten.
    if (files::copyNoReplace(path, copy, error) != files::CopyResult::Copied)
        return stayReadOnly("no copy of it could be kept (" + engineText(error) + ").");
    const std::string index = files::indexFileOf(path);
    // The index copy is a convenience and its result is not checked, since an index can be built
    // again from the table.
    if (engine::fileExists(index)) files::copyNoReplace(index, files::indexFileOf(copy), error);
    busy(true);
    const Rebuilt rebuilt = rebuildFrom(path, {.tagBeforeAppend = true, .pack = false});
    busy(false);
    if (rebuilt.result != RebuildResult::Done) return stayReadOnly(engineText(rebuilt.why));
    // Opening through openChecked checks the file anew, so access_ describes the rebuilt file and
    // no longer the damaged one.
    if (!openChecked(false)) return false;
    setDefaultOrder();
    prompter_.message(QString("%1 was repaired: it holds %2 records. The damaged file was kept as %3.")
                          .arg(name)
                          .arg(QLocale(QLocale::English).toString(qlonglong(rebuilt.records)))
                          .arg(QString::fromStdString(engine::fileNameOf(copy))),
                      Prompter::Icon::Information);
    return true;
}

void TalkgroupDatabase::writeStartupKeys() {
    settings_.WriteString("Startup File", "Directory", QString::fromStdString(table().directory()));
    settings_.WriteString("Startup File", "Table Name", QString::fromStdString(table().fileName()));
}

// The last step of a successful open, when the table is ready for onFinished to read. Closing goes
// through onClosed instead.
void TalkgroupDatabase::finish() {
    if (remembersStartupFile_) writeStartupKeys();
    if (onFinished) onFinished();
}

void TalkgroupDatabase::close() {
    table().close();
    if (onClosed) onClosed();
}

// The current table is closed before the new file is created, so a failed creation leaves no table
// open.
bool TalkgroupDatabase::newFile(const QString& path) {
    close();
    std::string why;
    switch (createTable(path.toStdString(), talkgroupLayout(), &why)) {
    case 1:
        prompter_.message("Create failed", Prompter::Icon::None, {}, QString::fromStdString(why));
        return false;
    case 2:
        prompter_.message("File New failed", Prompter::Icon::Warning, {}, QString::fromStdString(why));
        return false;
    }
    busy(true);
    table().setPath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString());
    // What was found about the previous file must not carry over to the new one, and neither must
    // its read-only setting.
    access_ = {};
    table().setReadOnly(false);
    // The tag is built while the table is open exclusively, then the table is reopened shared. If
    // that reopen fails, the isOpen() check below catches it.
    if (openTable(true)) {
        buildDefaultTag(table());
        reopen(false);
    }
    if (!isOpen()) {
        busy(false);
        return false;
    }
    setDefaultOrder();
    finish();
    busy(false);
    return true;
}

// The file is probed and any upgrade agreed before close(), so a refused or unreadable choice
// leaves the current table open.
bool TalkgroupDatabase::openFile(const QString& path) {
    const std::string full = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    ProbeResult probe = probeTalkgroupFile(full);
    if (!probe.opened) {
        prompter_.message(openFailureText(QFileInfo(path).fileName(), probe.engineError),
                          Prompter::Icon::Error);
        return false;
    }
    if (!probe.accepted) {
        prompter_.message("Not a Quorvane File.", Prompter::Icon::Information);
        return false;
    }
    if (probe.needsUpgrade && !mayUpgrade(full)) return false;
    close();
    table().setPath(full);
    // Needs the new path already set and the table closed, because the scratch names come from the
    // path and the recovery opens the file exclusively.
    recoverInterruptedRebuild();
    if (probe.needsUpgrade) UpgradeQVDBF();
    // A successful upgrade has normally opened the table already. If it is still closed, the file
    // is opened here as it stands.
    if (!isOpen() && !openChecked()) return false;
    openedOrder();
    finish();
    return true;
}

// Decides before anything is changed. A file that is whole and writable passes without a question;
// a cut-short one needs the user's consent and a kept copy; one that cannot be written is refused.
bool TalkgroupDatabase::mayUpgrade(const std::string& path) {
    const FileAccess access = checkFileAccess(path);
    const QString name = QString::fromStdString(engine::fileNameOf(path));
    if (!access.writable) {
        prompter_.message(name + " is in an older layout and cannot be written here, so it cannot be brought "
                                 "up to date. It was not opened.",
                          Prompter::Icon::Warning);
        return false;
    }
    if (!access.cutShort) return true;
    // The upgrade rewrites the file from its whole records: the user says so, and a copy is kept.
    if (!prompter_.question(cutShortText(name, access) +
                            "\n\nIt is in an older layout too, so it opens only once it is repaired and "
                            "brought up to date. Repair it now?"))
        return false;
    std::string error;
    const std::string copy = damagedCopyName(path);
    if (files::copyNoReplace(path, copy, error) != files::CopyResult::Copied) {
        prompter_.message(
            name + " was not repaired and nothing in it was changed: no copy of it could be kept (" +
                engineText(error) + ").",
            Prompter::Icon::Warning);
        return false;
    }
    return true;
}

// setDefaultOrder() just selects an existing tag, so a read-only file without one is still shown.
void TalkgroupDatabase::openedOrder() {
    // A file that must not be written is browsed in the order it has: no index is built for it.
    if (readOnly())
        setDefaultOrder();
    else
        EnsureDefaultIndex();
}

void TalkgroupDatabase::openStartupFile() {
    const QString dir = settings_.ReadString("Startup File", "Directory", "");
    const QString name = settings_.ReadString("Startup File", "Table Name", "");
    // Directory and name are joined without a separator, so the stored directory has to end in
    // one. With no name stored, or the file gone, the program starts without a table and without a
    // message.
    if (name.isEmpty() || !QFileInfo::exists(dir + name)) return;
    table().setDirectory(dir.toStdString());
    table().setFileName(name.toStdString());
    // Runs before the probe, so that an index left by an interrupted upgrade is in place when the
    // file is first read.
    recoverInterruptedRebuild();
    const ProbeResult probe = probeTalkgroupFile(table().path());
    if (!probe.opened) {
        prompter_.message(openFailureText(name, probe.engineError), Prompter::Icon::Error);
        return;
    }
    if (!probe.accepted) {
        prompter_.message("Not a Quorvane File.", Prompter::Icon::Information);
        return;
    }
    if (probe.needsUpgrade) {
        if (!mayUpgrade(table().path())) return;
        UpgradeQVDBF();
    }
    if (!isOpen() && !openChecked()) return;
    openedOrder();
    finish();
}

void TalkgroupDatabase::UpgradeQVDBF() {
    table().close();
    busy(true);
    status("Upgrading Database...");
    // Shared ending for the outcomes that run to the end; it clears the busy cursor and empties
    // the status line.
    auto done = [&] {
        busy(false);
        status("Database Upgraded...");
        prompter_.beep();
        status("");
    };
    // The deleted records go in the scratch table, so the file is whole and packed the moment it
    // takes the old file's place.
    const Rebuilt rebuilt = rebuildFrom(table().path(), {.tagBeforeAppend = true, .pack = true});
    const QString why = engineText(rebuilt.why);
    switch (rebuilt.result) {
    // This case and the next return without done(), so they clear the busy cursor themselves.
    case RebuildResult::CreateRefused:
        busy(false);
        prompter_.message(".DBF Create failed");
        return;
    case RebuildResult::CreateIncomplete:
        busy(false);
        status("Database Upgrade Failed");
        prompter_.message("File Upgrade failed", Prompter::Icon::Warning);
        return;
    case RebuildResult::AppendFailed:
        prompter_.message(".DBF Upgrade AppendFrom failed", Prompter::Icon::None, {}, why);
        done();
        return;
    case RebuildResult::Failed:
        status("Database Upgrade Failed");
        prompter_.message("File Upgrade failed", Prompter::Icon::Warning, {}, why);
        done();
        return;
    case RebuildResult::Done:
        break;
    }
    // The rebuilt table has the old path, so it is opened and checked like any other file.
    // finish() is skipped when that open fails.
    if (openChecked()) finish();
    done();
}

} // namespace qv::core
