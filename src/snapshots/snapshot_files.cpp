/*
 * Gives a snapshot a temporary place to be built in, then renames it into the snapshot folder or
 * removes it. A name ending in .DBF means a bank file with companions sharing its base name; other
 * names are handled as a whole folder. Items that could not be read are kept in a text list that
 * travels with the snapshot.
 */
#include "snapshots/snapshot_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <csignal>

namespace qv::snapshots {

namespace {

const char* const kPartialPrefix = ".partial-";

bool isBankFile(const QString& path) {
    return path.endsWith(".DBF", Qt::CaseInsensitive);
}

// The temporary folder that holds a snapshot while it is built.
QString holderOf(const QString& temporary) {
    return isBankFile(temporary) ? QFileInfo(temporary).absolutePath() : temporary;
}

bool processRuns(qint64 pid) {
    // kill() takes zero and negative ids as process groups, so they are ruled out first.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // may not be signalled.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString temporarySnapshotPath(const QString& folder, const QString& name) {
    const QString holder = QDir(folder).filePath(
        kPartialPrefix + QString::number(QCoreApplication::applicationPid()) + "-" + name);
    if (!isBankFile(name)) return holder;
    // A bank file gets a folder of its own, so its companions can be removed with it: process 412
    // builds A.DBF in .partial-412-A.DBF.
    QDir().mkpath(holder);
    return QDir(holder).filePath(name);
}

bool publishSnapshot(const QString& temporary, const QString& folder, const QString& name, QString* error) {
    const QDir target(folder);
    bool ok = true;
    if (isBankFile(name)) {
        // The bank file goes last: its name is what makes the snapshot appear.
        const QFileInfo from(temporary);
        const QString base = from.completeBaseName();
        const QString finalBase = QFileInfo(name).completeBaseName();
        for (const QString& suffix : {QStringLiteral(".CDX"), QStringLiteral(".UNREAD.TXT")}) {
            const QString source = from.dir().filePath(base + suffix);
            // After one failed rename, ok skips the later ones, the bank file's included.
            if (QFile::exists(source)) ok = ok && QFile::rename(source, target.filePath(finalBase + suffix));
        }
        ok = ok && QFile::rename(temporary, target.filePath(name));
    } else {
        ok = QDir().rename(temporary, target.filePath(name));
    }
    if (!ok && error) *error = QDir::toNativeSeparators(target.filePath(name)) + " cannot be given its name";
    // Runs on both outcomes: success leaves at most an emptied holder, while failure drops the
    // snapshot.
    discardTemporarySnapshot(temporary);
    return ok;
}

void discardTemporarySnapshot(const QString& temporary) {
    // An empty path would make QDir mean the current directory, which must not be removed.
    if (!temporary.isEmpty()) QDir(holderOf(temporary)).removeRecursively();
}

void removeStaleTemporaries(const QString& folder) {
    static const QRegularExpression partial(R"(^\.partial-(\d+)-)");
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = partial.match(entry.fileName());
        // Temporaries of running processes stay, this one's own among them, since they may still
        // be filling.
        if (m.hasMatch() && !processRuns(m.captured(1).toLongLong()))
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

QString unreadListPath(const QString& snapshotPath) {
    if (!isBankFile(snapshotPath)) return QDir(snapshotPath).filePath("UNREAD.TXT");
    const QFileInfo f(snapshotPath);
    return f.dir().filePath(f.completeBaseName() + ".UNREAD.TXT");
}

QStringList unreadItems(const QString& snapshotPath) {
    QFile file(unreadListPath(snapshotPath));
    // No list reads the same as nothing unread, matching writeUnreadList, which writes no file for
    // an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimming drops the CR left by splitting at LF.
        const QString item = QString::fromLatin1(line).trimmed();
        if (!item.isEmpty()) out << item;
    }
    return out;
}

bool writeUnreadList(const QString& snapshotPath, const QStringList& items, QString* error) {
    if (items.isEmpty()) return true;
    QSaveFile file(unreadListPath(snapshotPath));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(items.join("\r\n").toLatin1() + "\r\n");
        if (file.commit()) return true;
    }
    if (error) *error = QDir::toNativeSeparators(file.fileName()) + ": " + file.errorString();
    return false;
}

QString itemCount(qsizetype n) {
    return QString::number(n) + (n == 1 ? " item" : " items");
}

} // namespace qv::snapshots
