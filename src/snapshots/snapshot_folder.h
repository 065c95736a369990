// Where snapshots live and how they are named: "<data folder>/Snapshots", one bank file
// ("2026-12-15_101502_BC780XLT_CH1-500.DBF") per channel snapshot and one folder
// ("2026-12-15_101502_BC780XLT_BANK-B") per trunked bank, so a listing needs nothing but the names.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv::snapshots {

// The snapshots of a data folder (core::dataFolder() is the user's).
QString snapshotFolder(const QString& dataFolder);

enum class SnapshotKind { Channels, TrunkedBank };

struct SnapshotInfo {
    QString path; // the bank file, or the trunked bank's folder
    QString name; // file or folder name
    SnapshotKind kind = SnapshotKind::Channels;
    QDateTime taken;
    QString model;           // configuration name, e.g. "BC780XLT"
    int modelIndex = -1;     // -1 when the name is no model we know
    int first = 0, last = 0; // channels first..last; for a trunked bank first = last = bank number
    QChar bank;              // trunked: the bank letter
    int sequence = 1;        // 2, 3... for snapshots taken within the same second
    QStringList unread;      // items the snapshot could not read (snapshot_files.h); empty: complete
    // "Channels 1-500" or "Trunked bank B"
    QString rangeText() const;
};

// The name a new snapshot gets; a name already taken in `folder` gets "-2", "-3"... appended.
QString channelSnapshotName(const QString& folder, const QDateTime& when, int model, int first, int last);
QString trunkedSnapshotName(const QString& folder, const QDateTime& when, int model, QChar bank);

// The snapshots in `folder`, newest first. Names that are not snapshots are passed over.
std::vector<SnapshotInfo> listSnapshots(const QString& folder);
// A snapshot by path, or by its name in `folder`; false when it is neither.
bool findSnapshot(const QString& folder, const QString& pathOrName, SnapshotInfo* info);
bool parseSnapshotName(const QString& path, SnapshotInfo* info);

} // namespace qv::snapshots
