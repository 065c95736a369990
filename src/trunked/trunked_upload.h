// Writes one trunked system of the user's tables into one bank of the scanner: trunking type and
// fleet map, frequencies as memory channels, talkgroups as scan-list IDs with their alpha tags,
// priorities, beep alerts and lock-outs, and the enabled scan lists.
#pragma once

#include "scanner/contact.h"
#include "trunked/window_options.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace qv::core {
class SettingsStore;
}
namespace qv::engine {
class Table;
}
namespace qv::reftables {
class SystemsTable;
}

namespace qv::trunked {

// The trunking values of the system called `name` (the systems table stays on its record); none
// when the table is closed or has no such system.
std::optional<SystemValues> lookUpSystem(reftables::SystemsTable& systems, const QString& name);

class TrunkedUpload {
  public:
    // Either table may be closed or absent: its part of the upload is skipped. The settings store
    // keeps the chosen alignment; it may be absent.
    TrunkedUpload(scanner::ScannerLink& link, engine::Table* talkgroups, engine::Table* frequencies,
                  core::SettingsStore* settings = nullptr);

    std::function<void(const QString&)> onStatus;      // the window's one-line progress text
    std::function<void(const QString&)> onRecordCount; // the counter beside it

    // Stop Uploading. Cancel in the trunk-mode wait only skips the wait.
    void requestStop();

    Outcome run(const UploadOptions& options);
    QString finalStatus() const { return finalStatus_; }

  private:
    void status(const QString& text);
    void recordCount(const QString& text);
    void heard();
    bool stopped();
    bool inContact();
    void confirm();
    bool replied();
    bool settled();
    void sent(const QString& item);
    Outcome finish(Outcome outcome, const QString& text);
    Outcome cancelled(bool abortIo);
    bool uploadFrequencies();
    bool waitForTrunkMode();
    bool clearScanLists(bool trunkTracking);
    bool uploadTalkgroups(bool trunkTracking);

    scanner::ScannerLink& link_;
    engine::Table* talkgroups_;
    engine::Table* frequencies_;
    core::SettingsStore* settings_;
    UploadOptions o_;
    QChar bankLetter_, bankDigit_;
    int bankNumber_ = 1;
    bool stop_ = false;
    bool answered_ = false;
    scanner::Contact contact_ = scanner::Contact::Ok;
    QString finalStatus_;
    // "Last channel written: 55", "Last slot cleared: B4", "Last ID written: A1 012345", for the
    // words of a stop: the last item the scanner answered for, and the last sent whole while the
    // port was there (a port that goes away takes the replies on their way with it).
    QString lastWritten_, lastSentWhole_;
    // Items sent whose last command's reply has not been read yet, with that command's number.
    std::deque<std::pair<quint64, QString>> unconfirmed_;
};

} // namespace qv::trunked
