// Channels around an upload: the snapshot of what the upload will overwrite (a bank file in the
// snapshot folder), the read-back that compares what arrived with the rows sent, and the restore of
// a snapshot (itself guarded by a snapshot first).
#pragma once

#include "channels/channel_download.h"
#include "channels/channel_upload.h"
#include "snapshots/differences.h"
#include "snapshots/snapshot_files.h"
#include "snapshots/snapshot_folder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core
namespace qv::engine {
class Table;
}
namespace qv::scanner {
class ScannerLink;
}

namespace qv::snapshots {

// The channels an upload with these options will write, ascending, plus one channel of each bank
// whose label or priority row it sends (reading that channel brings the bank's tag and priority).
std::vector<int> plannedChannels(engine::Table& rows, const channels::ChannelUploadOptions& options,
                                 int model, const QString& scannerModelName);

struct ChannelRead {
    bool ok = false;                                 // the file is whole and the scanner answered
    bool answered = false;                           // at least one channel was read
    bool silent = false;                             // the scanner answered nothing at all
    scanner::Contact contact = scanner::Contact::Ok; // the scanner went away or silent part way
    QString error;                                   // why not, in the user's words
    int channels = 0;
    channels::ChannelDownloadResult read; // with what could not be read, even on a second try
    QStringList unread;                   // the same in the user's words: "Channel 21", "Bank A tag"
};

// Reads `channelList` (ascending) with everything the upload could change, into a new bank file at
// `path`: each channel as a row (empty ones too, with their settings), each bank reached with its
// alpha tag (a label row, empty when the bank has none) and its priority channel. The port is open.
ChannelRead readChannels(scanner::ScannerLink& link, core::Prompter& prompter, core::SettingsStore& settings,
                         const QString& path, const std::vector<int>& channelList);

// The rows of `rows` that the upload placed, compared with a fresh read of those channels. An item
// that differs is read once more and counts only as that second read shows it; one the scanner does
// not answer for is named in `unreadable` ("Channel 21"), never called a difference or verified.
Differences verifyChannels(scanner::ScannerLink& link, core::Prompter& prompter,
                           core::SettingsStore& settings, engine::Table& rows,
                           const channels::ChannelUploadOptions& options,
                           const channels::ChannelUploadResult& sent, QString* error,
                           QStringList* unreadable);

// What an upload does with a snapshot that could not read every item.
enum class IncompleteSnapshot {
    Refuse, // stop before anything is written (the command line without its flag)
    Allow,  // upload anyway, keeping the snapshot marked as incomplete
    Ask,    // ask the user (default No)
};

struct GuardOptions {
    bool snapshot = true;
    bool verify = true;
    QString dataFolder; // the snapshot folder is its "Snapshots"
    IncompleteSnapshot incomplete = IncompleteSnapshot::Refuse;
    // "Write every channel, even unchanged ones": without it, a channel whose snapshot holds every
    // field the upload writes as the row has it is not written again, nor read back.
    bool writeAll = false;
};

struct GuardedChannelUpload {
    bool stoppedBeforeUpload = false;                // the snapshot failed: nothing was written
    bool scannerSilent = false;                      // ... because the scanner answered nothing at all
    scanner::Contact contact = scanner::Contact::Ok; // ... or went away or silent part way
    bool rowsRefused = false;        // ... or rows hold what no scanner channel can: nothing was sent
    bool snapshotIncomplete = false; // ... or it could not read every item
    QString error;                   // why, in the user's words
    QString snapshotPath;            // empty when none was taken
    QStringList snapshotUnread;      // what the snapshot could not read
    QStringList notRestored;         // a restore: what its snapshot lacks, left as it is
    channels::ChannelUploadResult upload;
    bool verified = false; // the read-back ran
    QString verifyError;   // the read-back itself failed
    Differences differences;
    QStringList unreadable; // items the read-back could not read
};

// Snapshot, upload, read-back, as the upload page and ch-upload run them. The port is open.
// `onStep` gets "Taking a snapshot...", "Snapshot saved: PATH", "Verifying..." and the outcome.
GuardedChannelUpload runGuardedChannelUpload(scanner::ScannerLink& link, engine::Table& rows,
                                             core::Prompter& prompter, core::SettingsStore& settings,
                                             const channels::ChannelUploadOptions& options,
                                             const GuardOptions& guard,
                                             const std::function<void(int, const QString&)>& onUploadStatus,
                                             const std::function<void(const QString&)>& onStep);

// Writes a channel snapshot back: every row of it to its own channel, after a snapshot of what it
// overwrites. The port is open; `snapshot` names a bank file.
GuardedChannelUpload restoreChannelSnapshot(scanner::ScannerLink& link, core::Prompter& prompter,
                                            core::SettingsStore& settings, const QString& snapshot,
                                            const GuardOptions& guard,
                                            const std::function<void(int, const QString&)>& onUploadStatus,
                                            const std::function<void(const QString&)>& onStep);

QString snapshotFailedText(const QString& why);
// "The snapshot could not read 2 items from the scanner, even on a second try: Channel 21, ..."
QString incompleteSnapshotText(const QStringList& unread);
// Items named in a sentence: the first few, then how many more.
QString itemList(const QStringList& items);
// Whether an upload goes on after an incomplete snapshot (asking when the options say so).
bool goOnWithIncompleteSnapshot(const GuardOptions& guard, core::Prompter& prompter,
                                const QStringList& unread);
// After a snapshot that could not read `unread`: true when the run stops there (the options refuse
// it or the user says no), with the temporary snapshot gone and `g` saying why, its error ending in
// `stopWording` ("Nothing was uploaded."). `g` keeps what the snapshot could not read either way.
template <class Guarded>
bool stopsAtIncompleteSnapshot(Guarded& g, const GuardOptions& guard, core::Prompter& prompter,
                               const QStringList& unread, const QString& temporary, const char* stopWording) {
    if (unread.isEmpty()) return false;
    g.snapshotUnread = unread;
    if (goOnWithIncompleteSnapshot(guard, prompter, unread)) return false;
    discardTemporarySnapshot(temporary);
    g.stoppedBeforeUpload = g.snapshotIncomplete = true;
    g.error = incompleteSnapshotText(unread) + " " + stopWording;
    return true;
}
inline const char* const kVerifiedText = "Verified: the scanner holds what was written";
// A restore of an incomplete snapshot ends with this instead of kVerifiedText.
QString restoredExceptText(const QStringList& notRestored);
// The verify's last line: "Verified: ...", "Verify found N differences", or that items could not
// be read.
QString verifyOutcomeText(const Differences& differences, const QStringList& unreadable,
                          const QString& verifiedText);

} // namespace qv::snapshots
