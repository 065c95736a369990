// How a snapshot reaches the Snapshots folder whole, and what it could not read.
//
// A snapshot is written in a hidden folder ".partial-PID-NAME" beside the finished ones and moved to
// its own name only once its tables and index are complete, so an upload that is killed or
// interrupted never leaves a snapshot that looks usable. Such leftovers of a process that is gone
// are removed the next time a snapshot is taken; the listing never shows them.
//
// Items the scanner did not answer for, even on a second try, are unknown: the snapshot holds no
// row for them and names them, one a line, in a text file beside its tables (NAME.UNREAD.TXT next
// to a channel snapshot's bank file, UNREAD.TXT inside a trunked bank's folder). The tables stay
// plain DBF files for any other reader; a restore leaves those items as the scanner has them.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::snapshots {

// Where a snapshot named `name` is built in `folder` before it is published.
QString temporarySnapshotPath(const QString& folder, const QString& name);
// Moves a finished snapshot from `temporary` to `folder/name` (the bank file and its index, or the
// trunked folder). False with the reason when it cannot be moved; the temporary is removed either
// way.
bool publishSnapshot(const QString& temporary, const QString& folder, const QString& name, QString* error);
// Removes a temporary (after a failed or refused snapshot).
void discardTemporarySnapshot(const QString& temporary);
// Removes the temporaries of processes that no longer run.
void removeStaleTemporaries(const QString& folder);

// The unread list of a snapshot (bank file or trunked folder); empty for a complete one.
QString unreadListPath(const QString& snapshotPath);
QStringList unreadItems(const QString& snapshotPath);
bool writeUnreadList(const QString& snapshotPath, const QStringList& items, QString* error);

// "1 item" / "3 items".
QString itemCount(qsizetype n);

} // namespace qv::snapshots
