// Channels around an upload: the snapshot of what the upload will overwrite (a bank file in the
// snapshot folder), the read-back that compares what arrived with the rows sent, and the restore of
// a snapshot (itself guarded by a snapshot first).
#pragma once

#include "channels/channel_upload.h"
#include "snapshots/differences.h"
#include "snapshots/snapshot_folder.h"

#include <QString>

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
};

// Reads `channelList` (ascending) with everything the upload could change, into a new bank file at
// `path`: each channel as a row (empty ones too, with their settings), each bank reached with its
// alpha tag (a label row, empty when the bank has none) and its priority channel. The port is open.
ChannelRead readChannels(scanner::ScannerLink& link, core::Prompter& prompter, core::SettingsStore& settings,
                         const QString& path, const std::vector<int>& channelList);

// The rows of `rows` that the upload placed, compared with a fresh read of those channels.
Differences verifyChannels(scanner::ScannerLink& link, core::Prompter& prompter,
                           core::SettingsStore& settings, engine::Table& rows,
                           const channels::ChannelUploadOptions& options,
                           const channels::ChannelUploadResult& sent, QString* error);

struct GuardOptions {
    bool snapshot = true;
    bool verify = true;
    QString dataFolder; // the snapshot folder is its "Snapshots"
};

struct GuardedChannelUpload {
    bool stoppedBeforeUpload = false;                // the snapshot failed: nothing was written
    bool scannerSilent = false;                      // ... because the scanner answered nothing at all
    scanner::Contact contact = scanner::Contact::Ok; // ... or went away or silent part way
    bool rowsRefused = false; // ... or rows hold what no scanner channel can: nothing was sent
    QString error;            // why, in the user's words
    QString snapshotPath;     // empty when none was taken
    channels::ChannelUploadResult upload;
    bool verified = false;
    QString verifyError; // the read-back itself failed
    Differences differences;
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

} // namespace qv::snapshots
