#include "reftables/earlier_tables.h"

#include "core/prompter.h"
#include "core/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qv::reftables {

namespace {

const QString kOfferedSection = QStringLiteral("Earlier Reference Tables Offered");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Copies every file, or none: on a failure the copies made so far are removed again.
bool copyAll(const QString& from, const QString& to, const QStringList& names, QString* why) {
    QStringList copied;
    for (const QString& name : names) {
        QFile source(QDir(from).filePath(name));
        const QString target = QDir(to).filePath(name.toUpper());
        if (!source.copy(target)) {
            *why = shown(source.fileName()) + ": " + source.errorString();
            for (const QString& c : copied)
                QFile::remove(c);
            return false;
        }
        copied << target;
    }
    return true;
}

} // namespace

QStringList referenceTableFiles(const QString& folder) {
    static const QSet<QString> names = {"QVSYSTMS.DBF", "QVSYSTMS.CDX", "QVFREQS.DBF",  "QVFREQS.CDX",
                                        "QVUSERS.DBF",  "QVUSERS.CDX",  "QVCLSSES.DBF", "QVCLSSES.CDX",
                                        "QVSYSBAK.DBF", "QVSYSBAK.CDX"};
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (names.contains(name.toUpper())) found << name;
    return found;
}

EarlierTables offerToMoveEarlierTables(const QStringList& folders, const QString& dataFolder,
                                       core::SettingsStore& settings, core::Prompter& prompter) {
    if (!referenceTableFiles(dataFolder).isEmpty()) return EarlierTables::None;
    const QString data = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    QSet<QString> seen;
    for (const QString& candidate : folders) {
        if (candidate.isEmpty()) continue;
        const QString folder = QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
        if (folder == data || seen.contains(folder)) continue;
        seen.insert(folder);
        const QStringList files = referenceTableFiles(folder);
        if (files.isEmpty() || settings.ReadBool(kOfferedSection, folder, false)) continue;
        // Asked once: a No is not asked again at every start.
        settings.WriteBool(kOfferedSection, folder, true);
        const bool snapshots = QFileInfo(QDir(folder).filePath("Snapshots")).isDir() &&
                               !QFileInfo::exists(QDir(data).filePath("Snapshots"));
        if (!prompter.question(
                QString("Reference tables from an earlier start are in %1.\n\nQuorvane now keeps its "
                        "systems, frequencies, users and classes in its data folder, %2, where "
                        "quorvane-cli finds them too. Move them there now%3?\n\nChoose No to start "
                        "with the tables in the data folder; the ones in %1 stay as they are and you "
                        "will not be asked again.")
                    .arg(shown(folder), shown(data), snapshots ? " (with the Snapshots folder)" : "")))
            return EarlierTables::Declined;
        QString why;
        if (!copyAll(folder, data, files, &why)) {
            prompter.message("The reference tables could not be moved; they stay in " + shown(folder) +
                                 " and the data folder starts with tables of its own.",
                             core::Prompter::Icon::Warning, {}, why);
            return EarlierTables::Failed;
        }
        for (const QString& name : files)
            QFile::remove(QDir(folder).filePath(name));
        if (snapshots && !QDir().rename(QDir(folder).filePath("Snapshots"), QDir(data).filePath("Snapshots")))
            prompter.message("The reference tables were moved to " + shown(data) +
                                 ". The Snapshots folder could not be moved and stays in " + shown(folder) +
                                 ".",
                             core::Prompter::Icon::Warning);
        return EarlierTables::Moved;
    }
    return EarlierTables::None;
}

} // namespace qv::reftables
