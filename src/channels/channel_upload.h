// Upload of channel rows to the scanner: by range (each row to its own channel number, with bank
// label and priority rows as bank commands), by selection (the selected rows to consecutive
// channels from Start), or the current row alone.
#pragma once

#include "channels/channel_features.h"
#include "scanner/contact.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::core {
class Prompter;
}
namespace qv::engine {
class Table;
}
namespace qv::scanner {
class ScannerLink;
}

namespace qv::channels {

struct ChannelUploadOptions {
    int start = 1, stop = 1;
    bool selectedOnly = false;
    std::vector<long> selected;  // record numbers of the selected rows
    bool uploadStepSizes = true; // ignored by scanners without step sizes
    int alignment = 0;           // alpha tags: 0 left, 1 center, 2 right
    long singleRow = 0;          // "Upload this Channel": this record alone, to its own channel
    // Channels the scanner already holds as their rows would write them (its snapshot says so):
    // passed over and counted as unchanged. Ascending.
    std::vector<int> unchanged;
};

// A channel row and the scanner channel the upload writes it to.
struct ChannelPlacement {
    int channel;
    uint32_t record;
};
// The channel rows an upload with these options writes, in the order it writes them (bank label and
// priority rows left out).
std::vector<ChannelPlacement> plannedPlacements(engine::Table& rows, const ChannelUploadOptions& options);

// The channel rows an upload with these options would send whose frequency no scanner channel holds,
// each as "Channel N: ..." (N the channel it would go to); empty when every row fits.
QStringList rowsOutOfRange(engine::Table& rows, const ChannelUploadOptions& options);
// "Nothing was uploaded: ..." naming those rows.
QString outOfRangeText(const QStringList& rows);

struct ChannelUploadResult {
    bool ran = false; // the walk over the rows started
    bool cancelled = false;
    bool answered = false;        // the scanner answered at least one command
    int written = 0;              // channels sent
    std::vector<int> refused;     // channels with at least one command the scanner refused
    std::vector<int> toneNotSent; // channels whose tone is none the scanner knows
    QStringList outOfRange;       // rows no scanner channel holds: nothing was sent
    int bankCommands = 0;         // bank alpha tags and priority channels sent
    int unchanged = 0;            // channels passed over: the scanner held them as written
    // Where each row went, in the order sent, for a read-back: the scanner channel of a channel row,
    // the channel a bank label or priority row carries.
    using Placement = ChannelPlacement;
    std::vector<Placement> channelRows, bankRows;
    // The upload stopped because the scanner went away or fell silent; lastChannel is the last one
    // written whole (0: none).
    scanner::Contact contact = scanner::Contact::Ok;
    int lastChannel = 0;
    // "N channels written, M unchanged" with the refused and unsendable channels named.
    QString summary() const;
    // "Uploading Stopped: ..." with the last channel written; empty while in contact.
    QString stoppedText() const;
};

class ChannelUpload {
  public:
    ChannelUpload(scanner::ScannerLink& link, engine::Table& table, core::Prompter& prompter);

    // Panel 0 is the phase ("Uploading...", "Uploading Canceled"), panel 1 the current channel.
    std::function<void(int panel, const QString& text)> onStatus;

    ChannelUploadResult run(ChannelUploadOptions options);

  private:
    void status(int panel, const QString& text) {
        if (onStatus) onStatus(panel, text);
    }
    void rangeUpload(const ChannelUploadOptions& o);
    void selectionUpload(const ChannelUploadOptions& o);
    bool cancelled();
    // False when the scanner went away or silent before the channel was written whole.
    bool uploadChannel(int n, const ChannelUploadOptions& o);
    // After a command that reads its reply: was it refused? False when contact was lost.
    bool check(bool& refused);
    void stop(scanner::Contact contact);

    scanner::ScannerLink& link_;
    engine::Table& table_;
    core::Prompter& prompter_;
    ChannelFeatures features_;
    ChannelUploadResult result_;
    int refusedBefore_ = 0;
};

} // namespace qv::channels
