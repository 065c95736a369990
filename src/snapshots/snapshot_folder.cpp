/*
 * Builds the names that carry a snapshot's time, model, range or bank letter and repeat counter,
 * and takes them apart again. The two naming functions and parseSnapshotName mirror each other
 * through kStampFormat and modelName, so a change to the form of a name has to reach the patterns
 * too. listSnapshots and findSnapshot both parse a name first and then check that the entry on
 * disk is of the kind the name claims. The unread items are the one detail that does not come from
 * the name.
 */
#include "snapshots/snapshot_folder.h"

#include "scanner/model_traits.h"
#include "snapshots/snapshot_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qv::snapshots {

namespace {

const char* const kStampFormat = "yyyy-MM-dd_HHmmss";

// With X.DBF and X-2.DBF present the result is X-3.DBF. Nothing is created here, so the name is
// taken only once the caller puts something under it.
QString unique(const QString& folder, const QString& base, const QString& extension) {
    QDir dir(folder);
    QString name = base + extension;
    for (int n = 2; dir.exists(name); ++n)
        name = base + "-" + QString::number(n) + extension;
    return name;
}

// The model as a file name can carry it: the BC250 family's configuration name holds slashes.
QString modelName(int model) {
    // The family is recognised as the last model index, so the order of the models matters here.
    return model == scanner::kScannerModelCount - 1 ? QStringLiteral("BC250-796D")
                                                    : scanner::configurationName(model);
}

} // namespace

QString snapshotFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath("Snapshots");
}

QString SnapshotInfo::rangeText() const {
    if (kind == SnapshotKind::TrunkedBank) return "Trunked bank " + QString(bank);
    return first == last ? "Channel " + QString::number(first)
                         : "Channels " + QString::number(first) + "-" + QString::number(last);
}

QString channelSnapshotName(const QString& folder, const QDateTime& when, int model, int first, int last) {
    return unique(folder,
                  when.toString(kStampFormat) + "_" + modelName(model) + "_CH" + QString::number(first) +
                      "-" + QString::number(last),
                  ".DBF");
}

QString trunkedSnapshotName(const QString& folder, const QDateTime& when, int model, QChar bank) {
    return unique(folder, when.toString(kStampFormat) + "_" + modelName(model) + "_BANK-" + QString(bank),
                  {});
}

bool parseSnapshotName(const QString& path, SnapshotInfo* info) {
    // The model group admits dashes but no underscore, so it ends before "_BANK-" or "_CH".
    // "..._CH1-500-2.DBF" gives first 1, last 500 and sequence 2.
    static const QRegularExpression bank(
        R"(^(\d{4}-\d\d-\d\d_\d{6})_([A-Za-z0-9-]+)_BANK-([A-T])(?:-(\d+))?$)");
    static const QRegularExpression channels(
        R"(^(\d{4}-\d\d-\d\d_\d{6})_([A-Za-z0-9-]+)_CH(\d+)-(\d+)(?:-(\d+))?\.DBF$)");
    const QFileInfo file(path);
    const QString name = file.fileName();
    QRegularExpressionMatch m = channels.match(name);
    SnapshotInfo s;
    if (m.hasMatch()) {
        s.kind = SnapshotKind::Channels;
        s.first = m.captured(3).toInt();
        s.last = m.captured(4).toInt();
        s.sequence = m.captured(5).isEmpty() ? 1 : m.captured(5).toInt();
    } else {
        m = bank.match(name);
        if (!m.hasMatch()) return false;
        s.kind = SnapshotKind::TrunkedBank;
        s.bank = m.captured(3).at(0);
        s.sequence = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
        // Bank B becomes 'B' - 'A' + 1 = 2.
        s.first = s.last = s.bank.unicode() - 'A' + 1;
    }
    // The patterns check digits only; a month of 13 is refused here.
    s.taken = QDateTime::fromString(m.captured(1), kStampFormat);
    if (!s.taken.isValid()) return false;
    s.path = file.absoluteFilePath();
    s.name = name;
    s.model = m.captured(2);
    s.unread = unreadItems(s.path);
    s.modelIndex = -1;
    for (int model = 0; model < scanner::kScannerModelCount; ++model)
        if (modelName(model) == s.model) s.modelIndex = model;
    *info = s;
    return true;
}

std::vector<SnapshotInfo> listSnapshots(const QString& folder) {
    std::vector<SnapshotInfo> out;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        SnapshotInfo info;
        if (!parseSnapshotName(entry.absoluteFilePath(), &info)) continue;
        // A folder named like a channel snapshot, or a file named like a bank's, is passed over.
        if ((info.kind == SnapshotKind::TrunkedBank) != entry.isDir()) continue;
        out.push_back(info);
    }
    std::sort(out.begin(), out.end(), [](const SnapshotInfo& a, const SnapshotInfo& b) {
        if (a.taken != b.taken) return a.taken > b.taken;
        // Compared as numbers, "-10" comes ahead of "-9", which a comparison of names would
        // reverse.
        return a.sequence != b.sequence ? a.sequence > b.sequence : a.name > b.name;
    });
    return out;
}

bool findSnapshot(const QString& folder, const QString& pathOrName, SnapshotInfo* info) {
    // The text is tried as a path first. `info` may have been overwritten even when the result is
    // false.
    for (const QString& candidate : {pathOrName, QDir(folder).filePath(pathOrName)}) {
        const QFileInfo file(candidate);
        if (file.exists() && parseSnapshotName(file.absoluteFilePath(), info) &&
            (info->kind == SnapshotKind::TrunkedBank) == file.isDir())
            return true;
    }
    return false;
}

} // namespace qv::snapshots
