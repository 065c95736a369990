// Reads one trunked bank of the scanner back into the user's tables: its trunk frequencies into the
// frequencies table, its type and fleet map into a new systems record, its scan lists into
// talkgroup records. Every record is posted or cancelled before the next step, so a cancel or a
// lost port leaves whole records behind, never a half-edited one.
#pragma once

#include "trunked/window_options.h"

#include "scanner/contact.h"

#include <QString>

#include <QStringList>

#include <functional>
#include <set>

namespace qv::core {
class TalkgroupRules;
}
namespace qv::engine {
class Table;
}
namespace qv::reftables {
class FrequenciesTable;
class SystemsTable;
} // namespace qv::reftables

namespace qv::trunked {

struct DownloadCounts {
    int frequencies = 0;  // frequencies records added
    int systems = 0;      // systems records added
    int scanListTags = 0; // scan-list tag records added or renamed
    int talkgroupsAdded = 0;
    int talkgroupsUpdated = 0;
};

// What the scanner did not answer in its own form, even when asked a second time (or cannot give
// at all, as IDs outside trunk tracking on some scanners): unknown, which is not "empty".
struct UnreadItems {
    bool type = false;                        // the type and fleet map
    std::set<std::pair<char, int>> listSlots; // list letter and slot; slot 0 is the list's tag
    QString priorities;                       // lists whose priority slot is unknown
    bool empty() const { return !type && listSlots.empty() && priorities.isEmpty(); }
    // One line per item in the user's words: "Type and fleet map", "List B tag", "B3",
    // "List B priority".
    QStringList lines() const;
};

class TrunkedDownload {
  public:
    // Any table may be closed or absent: its part of the download is skipped. The rules are those
    // attached to the talkgroup table; Easy Add is turned off so its defaults do not fill the records.
    TrunkedDownload(scanner::ScannerLink& link, engine::Table* talkgroups, reftables::SystemsTable* systems,
                    reftables::FrequenciesTable* frequencies, core::TalkgroupRules* rules = nullptr);

    std::function<void(const QString&)> onStatus;
    std::function<void(const QString&)> onRecordCount;
    // The frequencies window shows every system again (its filter list goes back to none).
    std::function<void()> onFrequenciesFilterCleared;
    // Before the scan lists are read: the main window turns Easy Add off and shows the system.
    std::function<void(const QString& system)> onScanListsStart;

    void requestStop();
    Outcome run(const DownloadOptions& options);
    QString finalStatus() const { return finalStatus_; }
    const DownloadCounts& counts() const { return counts_; }
    const UnreadItems& unread() const { return unread_; }

  private:
    void status(const QString& text);
    void recordCount(const QString& text);
    void heard();
    bool stopped();
    bool waitForTrunkMode();
    Outcome finish(Outcome outcome, const QString& text);
    Outcome stoppedOutcome();
    bool downloadFrequencies();
    void downloadSystem();
    bool downloadScanLists(bool tracking);
    void scanListTag(QChar list, const QString& tag);
    // False when the slot's tag or beep alert could not be read: nothing of it is stored then.
    bool slotRecord(QChar list, int slot, const QString& id, bool priority);

    scanner::ScannerLink& link_;
    engine::Table* talkgroups_;
    reftables::SystemsTable* systems_;
    reftables::FrequenciesTable* frequencies_;
    core::TalkgroupRules* rules_;
    DownloadOptions o_;
    QChar bankLetter_;
    int bankPosition_ = 0;
    bool stop_ = false;
    bool answered_ = false;
    scanner::Contact contact_ = scanner::Contact::Ok;
    QString lastRead_; // "Last channel read: 12", for the words of a stop
    QString finalStatus_;
    DownloadCounts counts_;
    UnreadItems unread_;
};

} // namespace qv::trunked
