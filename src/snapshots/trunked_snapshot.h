// A trunked bank around an upload. The snapshot is a folder of DBF tables, as the program's own
// tables are laid out, described by its README.TXT:
//   TALKGRPS.DBF  the bank's scan lists: one talkgroup record per filled slot (Bank = list letter,
//                 Channel = slot, Talkgroup = ID, CH_Name = alpha tag, CustomLog = priority slot,
//                 BeepAlert), and one record with Channel 0 per scan list alpha tag;
//   QVSYSTMS.DBF  one system record named "SNAPSHOT": the bank's trunking type and fleet map;
//   QVFREQS.DBF   empty (kept so the folder opens as a set of reference tables);
//   CHANNELS.DBF  a bank file holding the memory channels the upload's frequencies go to.
//   UNREAD.TXT    only when the scanner did not answer for some items: one a line (snapshot_files.h).
// The remote protocol has no reads for lock-outs, the enabled scan lists or the base and offset of
// types 4 and 5, so those are not in a snapshot and a restore leaves them as they are; the same goes
// for the items UNREAD.TXT names.
#pragma once

#include "snapshots/channel_snapshot.h"
#include "snapshots/differences.h"
#include "trunked/left_out.h"
#include "trunked/trunked_download.h"
#include "trunked/window_options.h"

#include <QString>

#include <functional>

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
namespace qv::trunked {
class TrunkedUpload;
}

namespace qv::snapshots {

inline constexpr const char* kSnapshotSystem = "SNAPSHOT";

// The memory channels an upload with these options writes its frequencies to, ascending.
std::vector<int> plannedTrunkChannels(engine::Table* frequencies, const trunked::UploadOptions& options,
                                      int model);

struct TrunkedRead {
    bool ok = false;
    QString error;
    // What could not be read, even on a second try: in the bank, among the channels, and both in
    // the user's words.
    trunked::UnreadItems bank;
    channels::ChannelDownloadResult channels;
    QStringList unread;
    // How the scanner failed the read, for the upload's own words: the port did not open, or
    // nothing answered at all.
    trunked::Outcome failure = trunked::Outcome::Completed;
};

// Reads bank `bankPosition` and `channelList` into a new DBF set in `folder` (created here). The
// port is opened and closed by the reads themselves.
TrunkedRead readTrunkedBank(scanner::ScannerLink& link, core::Prompter& prompter,
                            core::SettingsStore& settings, const QString& folder, int bankPosition,
                            const std::vector<int>& channelList);

struct GuardedTrunkedUpload {
    bool stoppedBeforeUpload = false;
    QString error;
    QString snapshotPath;
    trunked::Outcome outcome = trunked::Outcome::MissingChoice;
    QString finalStatus; // the upload's last status text
    bool completed = false;
    bool verified = false;
    QString verifyError;
    Differences differences;
    QStringList unreadable;          // items the read-back could not read
    bool snapshotIncomplete = false; // stopped: the snapshot could not read every item
    QStringList snapshotUnread;      // what the snapshot could not read
    QStringList notRestored;         // a restore: what its snapshot lacks, left as it is
    trunked::LeftOut leftOut;        // the system's records, and those no scan list gets
};

// What a run of the user's upload is given; the tables may be absent as TrunkedUpload allows.
struct TrunkedUploadRun {
    engine::Table* talkgroups = nullptr;
    engine::Table* frequencies = nullptr;
    core::SettingsStore* settings = nullptr; // the upload keeps the alignment there; may be absent
    std::function<void(const QString&)> onStatus, onRecordCount;
    // The records no scan list will get, with why, before anything is sent.
    std::function<void(const trunked::LeftOut&)> onLeftOut;
    // The window's Stop: given the upload so it can be stopped while it runs.
    std::function<void(trunked::TrunkedUpload*)> onStarted;
};

// Snapshot, upload, read-back, as the upload window and trunk-upload run them. The port is closed
// before and after. `scratchSettings` is where the readers keep their settings (any store).
GuardedTrunkedUpload runGuardedTrunkedUpload(scanner::ScannerLink& link, core::Prompter& prompter,
                                             core::SettingsStore& scratchSettings,
                                             const trunked::UploadOptions& options,
                                             const TrunkedUploadRun& run, const GuardOptions& guard,
                                             const std::function<void(const QString&)>& onStep);

// Writes a trunked snapshot (its folder) back into its bank, after a snapshot of what that
// overwrites. The port is closed before and after.
GuardedTrunkedUpload restoreTrunkedSnapshot(scanner::ScannerLink& link, core::Prompter& prompter,
                                            core::SettingsStore& settings, const QString& snapshot,
                                            const GuardOptions& guard,
                                            const std::function<void(const QString&)>& onStatus,
                                            const std::function<void(const QString&)>& onStep);

} // namespace qv::snapshots
