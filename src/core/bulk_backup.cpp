#include "core/bulk_backup.h"

#include "core/data_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace qv::core {

namespace {

constexpr const char* kAbout = "about.txt";

// The table file and its companions (index, memo) as they sit beside it.
QStringList tableFiles(const QString& tablePath) {
    const QFileInfo info(tablePath);
    QStringList out{info.absoluteFilePath()};
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QFileInfo other(dir.filePath(name));
        if (other.completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) != 0) continue;
        const QString suffix = other.suffix().toUpper();
        if (suffix == "CDX" || suffix == "FPT") out << other.absoluteFilePath();
    }
    return out;
}

QString fingerprint(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return QString::number(f.size()) + ":" + QString::fromLatin1(hash.result().toHex());
}

struct About {
    QString table, operation, when, after;
};

About readAbout(const QString& folder) {
    About a;
    QFile f(folder + "/" + kAbout);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return a;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "table") a.table = value;
        if (key == "operation") a.operation = value;
        if (key == "time") a.when = value;
        if (key == "after") a.after = value;
    }
    return a;
}

bool writeAbout(const QString& folder, const About& a) {
    QSaveFile f(folder + "/" + kAbout);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    out << "table=" << a.table << "\noperation=" << a.operation << "\ntime=" << a.when << "\n";
    if (!a.after.isEmpty()) out << "after=" << a.after << "\n";
    out.flush();
    return f.commit();
}

QString sameFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

// Only the newest kKept copies stay.
void prune() {
    QDir dir(BulkBackup::backupsFolder());
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (int i = BulkBackup::kKept; i < names.size(); ++i)
        QDir(dir.filePath(names[i])).removeRecursively();
}

} // namespace

QString BulkBackup::backupsFolder() {
    return dataFolderPath() + "/Backups";
}

bool BulkBackup::take(const QString& tablePath, const QString& operation, QString* error) {
    discard();
    QString why;
    dataFolder(&why);
    const QDateTime now = QDateTime::currentDateTime();
    QString slug = operation;
    slug.replace(' ', '-');
    const QString name =
        now.toString("yyyyMMdd-HHmmss-zzz") + "-" + slug + "-" + QFileInfo(tablePath).completeBaseName();
    const QString folder = backupsFolder() + "/" + name;
    if (why.isEmpty() && !QDir().mkpath(folder))
        why = "The folder " + QDir::toNativeSeparators(folder) + " cannot be made.";
    if (why.isEmpty())
        for (const QString& file : tableFiles(tablePath))
            if (!QFile::copy(file, folder + "/" + QFileInfo(file).fileName())) {
                why = "The copy of " + QDir::toNativeSeparators(file) + " cannot be written to " +
                      QDir::toNativeSeparators(folder) + ".";
                break;
            }
    if (why.isEmpty() &&
        !writeAbout(folder, {sameFile(tablePath), operation, now.toString(Qt::ISODateWithMs), {}}))
        why = "The note of the copy cannot be written to " + QDir::toNativeSeparators(folder) + ".";
    if (!why.isEmpty()) {
        QDir(folder).removeRecursively();
        if (error)
            *error = why + " Nothing was changed: without the copy the change could not be undone "
                           "(free some space or check the data folder).";
        return false;
    }
    folder_ = folder;
    table_ = sameFile(tablePath);
    return true;
}

void BulkBackup::finish() {
    if (folder_.isEmpty()) return;
    About a = readAbout(folder_);
    a.after = fingerprint(table_);
    writeAbout(folder_, a);
    folder_.clear();
    // Pruned only now: a change given up (failed, cancelled, nothing changed) costs no older copy.
    prune();
}

void BulkBackup::discard() {
    if (folder_.isEmpty()) return;
    QDir(folder_).removeRecursively();
    folder_.clear();
}

BulkBackup::~BulkBackup() {
    discard();
}

std::vector<BulkBackupEntry> listBulkBackups(const QString& tablePath) {
    std::vector<BulkBackupEntry> out;
    const QString wanted = tablePath.isEmpty() ? QString() : sameFile(tablePath);
    QDir dir(BulkBackup::backupsFolder());
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const About a = readAbout(dir.filePath(name));
        if (a.table.isEmpty() || (!wanted.isEmpty() && a.table != wanted)) continue;
        out.push_back({dir.filePath(name), a.table, a.operation,
                       QDateTime::fromString(a.when, Qt::ISODateWithMs), !a.after.isEmpty()});
    }
    return out;
}

UndoCheck checkUndo(const QString& tablePath) {
    UndoCheck c;
    const auto entries = listBulkBackups(tablePath);
    const QString shown = QDir::toNativeSeparators(QFileInfo(tablePath).fileName());
    if (entries.empty()) {
        c.reason = "There is no bulk change of " + shown + " to undo.";
        return c;
    }
    c.entry = entries.front();
    const QString what = c.entry.operation + " of " + c.entry.when.toString("yyyy-MM-dd HH:mm:ss");
    if (!c.entry.finished) {
        c.reason = "The " + what + " did not finish, so its copy cannot tell what to put back.";
        return c;
    }
    if (fingerprint(c.entry.table) != readAbout(c.entry.folder).after) {
        c.reason = shown + " was changed after the " + what +
                   "; undoing it would lose those changes, so the table was left as it is.";
        return c;
    }
    c.possible = true;
    return c;
}

bool undoBulkChange(const UndoCheck& check, QString* error) {
    if (!check.possible) {
        if (error) *error = check.reason;
        return false;
    }
    const QString target = check.entry.table;
    const QDir targetDir = QFileInfo(target).absoluteDir();
    QStringList copies = QDir(check.entry.folder).entryList(QDir::Files);
    copies.removeAll(kAbout);
    // Each file goes next to its place first, then replaces it by a rename: never half written.
    QStringList staged;
    for (const QString& name : copies) {
        const QString to = targetDir.filePath(name + ".undo");
        QFile::remove(to);
        if (!QFile::copy(QDir(check.entry.folder).filePath(name), to)) {
            for (const QString& s : staged)
                QFile::remove(s);
            if (error)
                *error = "The copy cannot be written to " + QDir::toNativeSeparators(targetDir.path()) + ".";
            return false;
        }
        staged << to;
    }
    // The table last: until it is replaced, the old index no longer matching is found and rebuilt.
    std::stable_partition(staged.begin(), staged.end(), [&](const QString& s) {
        return QFileInfo(s).completeBaseName() != QFileInfo(target).fileName();
    });
    for (const QString& s : staged) {
        const QString to = s.left(s.size() - 5);
        if (std::rename(QFile::encodeName(s).constData(), QFile::encodeName(to).constData()) != 0) {
            if (error) *error = "The table cannot be replaced: " + QDir::toNativeSeparators(to) + ".";
            return false;
        }
    }
    // An index made after the copy (none was copied) would describe the changed table.
    for (const QString& file : tableFiles(target))
        if (!copies.contains(QFileInfo(file).fileName())) QFile::remove(file);
    QDir(check.entry.folder).removeRecursively();
    return true;
}

} // namespace qv::core
