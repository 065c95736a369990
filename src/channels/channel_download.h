// Download of scanner channels into the open bank file: a channel that has a row is updated in
// place, any other gets a new row; bank alpha tags and priority channels become bank label and
// priority rows.
#pragma once

#include "channels/channel_features.h"
#include "scanner/contact.h"

#include <QString>
#include <QStringList>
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

class ChannelRules;

struct ChannelDownloadOptions {
    int start = 1, stop = 1;
    bool blankChannels = false; // "Download 0.0000 Channels"
    // The next five are ignored by scanners that lack them.
    bool delayAmounts = true, stepSizes = true, toneLockouts = true, beepAlert = true, bankAlphaTags = true;
    bool priorities = true;
    bool singleChannel = false; // "Download this Channel": priorities are not touched
    // A copy of what the scanner holds (a snapshot, a read-back): only these channels of
    // start..stop when not empty, and an empty channel's settings read as well, so writing the rows
    // back leaves each channel as it was.
    std::vector<int> onlyChannels; // ascending
    bool blankChannelDetails = false;
    // Channel and bank tags as the scanner holds them, leading blanks and all.
    bool exactTags = false;
};

struct ChannelDownloadResult {
    bool ran = false;
    bool cancelled = false;
    bool answered = false; // at least one channel read gave a reply
    int added = 0, updated = 0, bankRows = 0, priorityRows = 0;
    // The download stopped because the scanner went away or fell silent; lastChannel is the last
    // one read whole (0: none).
    scanner::Contact contact = scanner::Contact::Ok;
    int lastChannel = 0;
    // "Downloading Stopped: ..." with the last channel read; empty while in contact.
    QString stoppedText() const;
    // What the scanner did not answer in its own form, even when asked a second time: those rows
    // are left as they were (nothing read is no proof of an empty channel).
    std::vector<int> unreadChannels;              // ascending
    QString unreadBankTags, unreadBankPriorities; // bank letters
    bool complete() const {
        return unreadChannels.empty() && unreadBankTags.isEmpty() && unreadBankPriorities.isEmpty();
    }
    // The same in the user's words, one item each: "Channel 21", "Bank A tag", "Bank A priority
    // channel".
    QStringList unreadLines() const;
};

class ChannelDownload {
  public:
    ChannelDownload(scanner::ScannerLink& link, engine::Table& table, ChannelRules& rules,
                    core::Prompter& prompter);

    std::function<void(int panel, const QString& text)> onStatus;

    ChannelDownloadResult run(const ChannelDownloadOptions& options);

  private:
    void status(int panel, const QString& text) {
        if (onStatus) onStatus(panel, text);
    }
    struct ChannelValues;
    void bankWork(QChar letter, const ChannelDownloadOptions& o);
    void downloadChannel(int n, const ChannelDownloadOptions& o);
    // False (and the download's stop told) once the scanner is gone or silent.
    bool inContact();
    ChannelDownloadResult finish();
    // One pass over a channel's reads; false when any of them was not answered in its own form.
    bool readChannel(int n, const ChannelDownloadOptions& o, ChannelValues& v);
    // Goes to the first row matching the expression in the window's order; false when none.
    bool locate(const QString& expression);

    scanner::ScannerLink& link_;
    engine::Table& table_;
    ChannelRules& rules_;
    core::Prompter& prompter_;
    ChannelFeatures features_;
    ChannelDownloadResult result_;
};

} // namespace qv::channels
