/*
 * Copies one trunked system from a scanner bank into the frequencies, systems and talkgroups
 * tables. run works in a fixed order: check the choices, open the port, switch to the bank and
 * into trunk mode, then read channels, system type and scan lists as the options ask. Between and
 * inside these steps stopped() looks for a cancel, a silent scanner or a lost port, and
 * stoppedOutcome turns what it found into the result. Items that could not be read are gathered in
 * unread_, and lastRead_ tells the closing message how far the download came.
 */
#include "trunked/trunked_download.h"

#include "trunked/table_query.h"
#include "trunked/trunk_bank.h"

#include "core/prompter.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"

#include <cmath>

namespace qv::trunked {

using scanner::ScannerLink;

namespace {

const QString kCanceled = QStringLiteral("Downloading Canceled");

// Case and outer spaces are ignored, so a stored "County " matches "COUNTY".
bool sameText(const std::string& stored, const QString& name) {
    return core::fromTable(stored).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// Types 2 to 5 share one pair of texts, 6 and 7 another; a type outside 1 to 8 stores two empty
// texts.
void setBrandAndType(engine::Table& t, int type) {
    const char* brand = "";
    const char* kind = "";
    if (type == 1) {
        brand = "Motorola";
        kind = "Type I/II";
    } else if (type >= 2 && type <= 5) {
        brand = "Motorola";
        kind = "Motorola";
    } else if (type == 6 || type == 7) {
        brand = "GE/Ericsson";
        kind = "EDACS";
    } else if (type == 8) {
        brand = "LTR";
        kind = "LTR";
    }
    t.setString("Brand", brand);
    t.setString("Type", kind);
}

} // namespace

QStringList UnreadItems::lines() const {
    QStringList out;
    if (type) out << QStringLiteral("Type and fleet map");
    // Slot 0 stands for the list's own tag: B with slot 0 reads "List B tag", B with slot 3 reads
    // "B3".
    for (const auto& [list, slot] : listSlots)
        out << (slot == 0 ? QStringLiteral("List %1 tag").arg(QLatin1Char(list))
                          : QStringLiteral("%1%2").arg(QLatin1Char(list)).arg(slot));
    for (QChar list : priorities)
        out << QStringLiteral("List %1 priority").arg(list);
    return out;
}

// Each of the four pointers may be null; the code that would use one checks first and leaves that
// part out.
TrunkedDownload::TrunkedDownload(ScannerLink& link, engine::Table* talkgroups,
                                 reftables::SystemsTable* systems, reftables::FrequenciesTable* frequencies,
                                 core::TalkgroupRules* rules)
    : link_(link), talkgroups_(talkgroups), systems_(systems), frequencies_(frequencies), rules_(rules) {}

// Both flags are needed: waitForTrunkMode clears the prompter's request to forgive a cancel of its
// own dialog, and stop_ is what tells it that the whole download is to end.
void TrunkedDownload::requestStop() {
    stop_ = true;
    link_.prompter().setCancelRequested(true);
}

void TrunkedDownload::status(const QString& text) {
    if (onStatus) onStatus(text);
}

void TrunkedDownload::recordCount(const QString& text) {
    if (onRecordCount) onRecordCount(text);
}

// The flag is only ever raised here, so calling this after each command of the opening steps lets
// a single reply among them be enough for run to go on.
void TrunkedDownload::heard() {
    if (!link_.lastReply().isEmpty()) answered_ = true;
}

bool TrunkedDownload::stopped() {
    // Pending events are handled first, so that a click on Cancel is noticed in the middle of a
    // long read loop.
    link_.prompter().processEvents();
    if (stop_ || link_.prompter().cancelRequested()) return true;
    // Once contact_ is no longer Ok it is not asked again, so the first failure stays in place for
    // stoppedOutcome to report.
    if (contact_ == scanner::Contact::Ok) contact_ = link_.checkContact();
    return contact_ != scanner::Contact::Ok || !link_.isOpen();
}

// Each return of run after the port is opened passes through here, so the port is closed whatever
// the outcome.
Outcome TrunkedDownload::finish(Outcome outcome, const QString& text) {
    finalStatus_ = text;
    link_.CloseScannerPort();
    recordCount({});
    status(text);
    return outcome;
}

Outcome TrunkedDownload::stoppedOutcome() {
    if (contact_ == scanner::Contact::Silent)
        return finish(Outcome::NoAnswer,
                      scanner::stoppedText(QStringLiteral("Downloading"), contact_, lastRead_));
    // A closed port counts as lost only when the user did not ask to stop; otherwise the cancel is
    // what gets reported. Silence is tested before both.
    if (!link_.isOpen() && !stop_ && !link_.prompter().cancelRequested())
        return finish(Outcome::PortLost,
                      scanner::stoppedText(QStringLiteral("Downloading"), scanner::Contact::Lost, lastRead_));
    return finish(Outcome::Cancelled, kCanceled);
}

// Returns whether the scanner is tracking. For a BeforeScanLists model, false only means that the
// wait is put off until run reaches the scan lists.
bool TrunkedDownload::waitForTrunkMode() {
    // Some scanners are switched into tracking only once the frequencies and the system are read.
    if (link_.traits().trunkDownload == scanner::TrunkDownloadTracking::BeforeScanLists) return false;
    const bool tracking = link_.WaitForTrunkMode(bankLetter_);
    heard();
    // Cancel in the wait's dialog means "skip waiting", not "stop the download".
    if (!stop_) link_.prompter().setCancelRequested(false);
    return tracking;
}

// Counts, unread items and final text are cleared first, so they describe this run alone. A
// missing bank or system returns before the port is touched, with the final text left empty.
Outcome TrunkedDownload::run(const DownloadOptions& options) {
    o_ = options;
    counts_ = {};
    unread_ = {};
    finalStatus_.clear();
    applyModelRules(o_, link_.model());
    core::Prompter& prompter = link_.prompter();

    // Records added by the program do not move the frequencies window's focus.
    struct Downloading {
        reftables::FrequenciesTable* table;
        explicit Downloading(reftables::FrequenciesTable* t) : table(t) {
            if (table) table->setDownloading(true);
        }
        // Resetting the mark in a destructor covers the early returns too, so the table cannot
        // stay marked as downloading.
        ~Downloading() {
            if (table) table->setDownloading(false);
        }
    } downloading(frequencies_);

    const auto bank = bankAt(o_.bankPosition, link_.traits());
    if (!bank) {
        prompter.message(QStringLiteral("First, Select a Bank to Download From."),
                         core::Prompter::Icon::Information);
        return Outcome::MissingChoice;
    }
    o_.system = o_.system.trimmed();
    if (o_.system.isEmpty()) {
        prompter.message(QStringLiteral("First, Select a System to Download to."),
                         core::Prompter::Icon::Information);
        return Outcome::MissingChoice;
    }
    bankLetter_ = bank->letter;
    bankPosition_ = bank->position;

    // downloadFrequencies looks for duplicates by walking the records the table shows. A filter
    // left on another system would hide existing records, and they would be added a second time.
    if (frequencies_ && frequencies_->isOpen()) {
        frequencies_->applySystemFilter(std::string());
        if (onFrequenciesFilterCleared) onFrequenciesFilterCleared();
    }

    status(QStringLiteral("Opening Communications Port..."));
    link_.OpenScannerPort();
    answered_ = false;
    contact_ = scanner::Contact::Ok;
    lastRead_.clear();
    heard();
    status(QStringLiteral("Switching to Bank: ") + bankLetter_);
    link_.SetQuSwitch(false);
    heard();
    link_.SetIdSwitch(false);
    heard();
    link_.SelectBankShort(bankLetter_);
    heard();
    status(QStringLiteral("Switching to Trunk Mode"));
    stop_ = false;
    prompter.setCancelRequested(false);
    bool tracking = waitForTrunkMode();
    link_.DrainReply(100);
    // The port tells the two failures apart: closed with nothing heard means it was not opened,
    // open but mute means no answer. If replies came before the port went away, the run goes on to
    // the next stopped() test, which ends it.
    if (!link_.isOpen() && !answered_)
        return finish(Outcome::PortNotOpened, QStringLiteral("Could Not Open Communications Port"));
    // Nothing answered: reading on would only fill the tables from silence.
    if (!answered_)
        return finish(Outcome::NoAnswer, QStringLiteral("Downloading Failed: No Reply from the Scanner"));

    if (o_.downloadFrequencies) {
        if (!downloadFrequencies()) return stoppedOutcome();
        // Trunk mode is waited for again after the channel reads, and this later answer replaces
        // the first one for the scan lists.
        tracking = waitForTrunkMode();
    }
    if (stopped()) return stoppedOutcome();

    if (o_.downloadFleetMap) downloadSystem();
    if (stopped()) return stoppedOutcome();

    // A scanner that cannot be switched into tracking remotely is tuned by hand.
    if (link_.traits().trunkDownload == scanner::TrunkDownloadTracking::TunedByHand) {
        status(QStringLiteral("You must take the Pro2052 out of Remote mode to manually tune it."));
        if (!prompter.question(QStringLiteral("Manually tune the Pro2052 to the Trunked System you want to "
                                              "download. Click OK when ready, or Cancel.")))
            requestStop();
        tracking = true;
    }
    // This is the wait that waitForTrunkMode put off by returning false.
    if (link_.traits().trunkDownload == scanner::TrunkDownloadTracking::BeforeScanLists) {
        tracking = link_.WaitForTrunkMode(bankLetter_);
        heard();
    }

    if (stopped()) return stoppedOutcome();
    if (o_.downloadScanLists && !downloadScanLists(tracking)) return stoppedOutcome();
    // The port may close during the very last slot, after the loop's final stopped() test; without
    // this check the run would be reported as complete.
    if (!link_.isOpen()) return stoppedOutcome();
    return finish(Outcome::Completed, QStringLiteral("Downloading Complete"));
}

// Returns false only when the download was stopped. Channels that are empty, not trunked or
// already in the table are passed over.
bool TrunkedDownload::downloadFrequencies() {
    status(QStringLiteral("Downloading Frequencies..."));
    const bool tags = link_.traits().alphaTags;
    // Some scanners answer the first channel read after trunk tracking with a bare OK.
    if (link_.traits().bareOkAfterManualEntry) link_.ReadChannel(o_.startChannel);
    // With a bank size of 100 and position 1 this is 100, so scanner channel 105 is stored as
    // Channel 5 of its bank.
    const int bankStart = link_.traits().bankSize * bankPosition_;
    const std::string system = core::toTable(o_.system);
    for (int n = o_.startChannel; n <= o_.stopChannel; ++n) {
        if (stopped()) return false;
        status(QStringLiteral("Downloading Channel ") + QString::number(n));
        const scanner::ChannelReading reading = link_.ReadChannel(n);
        heard();
        // A channel that gave a frequency counts as last read even if it is not a trunked one and
        // is not stored.
        if (!reading.frequency.isEmpty()) lastRead_ = scanner::lastText(QStringLiteral("channel read"), n);
        if (reading.frequency.isEmpty() || !reading.trunk) continue;
        if (!frequencies_ || !frequencies_->isOpen()) continue;
        const double mhz = reading.frequency.toDouble();
        engine::Table& t = frequencies_->table();
        bool present = false;
        // The tolerance is half a unit of the fourth decimal, since the stored and parsed values
        // need not be bit for bit equal: 851.0125 matches 851.01254 but not 851.0126. The walk may
        // step past the match, which does no harm because only the flag is used.
        for (t.First(); !t.Eof() && !present; t.Next())
            present = sameText(t.getString("System"), o_.system) &&
                      std::abs(t.getFloat("Frequency") - mhz) < 0.00005;
        if (present) continue;
        status(QStringLiteral("Adding ") + reading.frequency);
        // The tag is read only for a channel about to be added, which spares a command for each
        // one already stored.
        const QString tag = tags ? link_.ReadChannelAlphaTag(n).left(16) : QString();
        if (writeRecord(t, true, [&](engine::Table& r) {
                r.setString("System", system);
                r.setInteger("Channel", n - bankStart);
                r.setFloat("Frequency", mhz);
                r.setBool("Control", false);
                r.setString("CallSign", "");
                r.setString("Location", "");
                r.setString("Notes", core::toTable(tag));
            }))
            ++counts_.frequencies;
    }
    return true;
}

// Gives no result of its own: a failed read is noted in unread_, and run tests stopped() right
// after.
void TrunkedDownload::downloadSystem() {
    status(QStringLiteral("Downloading System Type and Fleetmap..."));
    if (!systems_ || !systems_->isOpen()) return;
    if (systems_->findSystem(core::toTable(o_.system))) return; // an existing system is left as it is
    scanner::TrunkTypeReading reading = link_.ReadTrunkType(bankLetter_);
    heard();
    // An unknown reading is repeated once. Only a second failure marks the type as unread; a known
    // reading of 0 or below adds no system and is not marked.
    if (!link_.lastReadKnown()) reading = link_.ReadTrunkType(bankLetter_);
    if (!link_.lastReadKnown()) {
        unread_.type = true;
        status(QStringLiteral("No System Type Read: System Not Added"));
        return;
    }
    // No type read means no system to describe; a record of type 0 would claim one.
    if (reading.type <= 0) {
        status(QStringLiteral("No System Type Read: System Not Added"));
        return;
    }
    if (writeRecord(systems_->table(), true, [&](engine::Table& t) {
            t.setString("System", core::toTable(o_.system));
            t.setInteger("TTType", reading.type);
            setBrandAndType(t, reading.type);
            t.setString("Notes", "Downloaded from Scanner");
            // The fleet map is stored for type 1 alone, as Block0 to Block7.
            if (reading.type == 1)
                for (int b = 0; b < 8; ++b)
                    t.setInteger("Block" + std::to_string(b), reading.blocks[size_t(b)]);
        }))
        ++counts_.systems;
}

// Returns false only when stopped; slots that stay unread do not fail the step but collect in
// unread_. The query held for the whole function narrows the table, so the searches in scanListTag
// and slotRecord meet only this system's records.
bool TrunkedDownload::downloadScanLists(bool tracking) {
    if (rules_) rules_->easyAdd = false;
    if (onScanListsStart) onScanListsStart(o_.system);
    status(QStringLiteral("Downloading Scan Lists..."));
    // The system's records, found by name ignoring case whatever filter the main window shows.
    SystemQuery query(talkgroups_, systemExpression(core::toTable(o_.system)));
    const bool tags = link_.traits().alphaTags;
    const char last = link_.traits().lastScanListLetter;
    // This copy is switched off at the first untracked slot, so later lists are not asked for a
    // priority. The option itself stays set, which is why those lists are still entered as unread.
    bool priorities = o_.downloadPriorities;
    for (char l = 'A'; l <= last; ++l) {
        const QChar list = QLatin1Char(l);
        if (stopped()) return false;
        if (tags) {
            QString tag = link_.ReadScanListAlphaTag(bankLetter_, list, o_.exactTags);
            heard();
            if (!link_.lastReadKnown()) tag = link_.ReadScanListAlphaTag(bankLetter_, list, o_.exactTags);
            if (!link_.lastReadKnown())
                unread_.listSlots.insert({l, 0});
            else if (!tag.trimmed().isEmpty())
                scanListTag(list, tag);
        }
        int prioritySlot = -1;
        if (priorities) {
            prioritySlot = link_.ReadPriorityId(list);
            // A reading of 0 means the tenth slot, while the loop below counts 1 to 10. The -1
            // used for no priority matches no slot.
            if (prioritySlot == 0) prioritySlot = 10;
            if (!link_.lastReadKnown()) unread_.priorities += list;
        }
        // Without trunk tracking the scanner gives no priorities.
        if (o_.downloadPriorities && !tracking && !unread_.priorities.contains(list))
            unread_.priorities += list;
        link_.DrainReply(50);
        for (int slot = 1; slot <= 10; ++slot) {
            if (stopped()) return false;
            if (!tracking) {
                // Without trunk tracking the scanner gives no priorities.
                priorities = false;
                prioritySlot = -1;
            }
            // A slot whose reads went wrong is asked once more before it counts as unread.
            bool known = false;
            // One attempt covers the slot's ID, tag and beep alert together: when slotRecord
            // returns false, the second attempt starts again from the ID.
            for (int attempt = 0; attempt < 2 && !known; ++attempt) {
                const QString id = link_.ReadTalkgroupSlot(bankLetter_, list, slot, tracking);
                heard();
                if (!link_.lastReadKnown()) {
                    // A scanner gone away or silent ends the download here.
                    if (stopped()) return false;
                    continue;
                }
                lastRead_ = QStringLiteral("Last slot read: ") + list + QString::number(slot);
                recordCount(QString(list) + QString::number(slot) + QLatin1Char(' ') + id);
                // An empty ID, or one that begins with five dashes, counts as read but writes
                // nothing, so a record already stored for that slot stays as it is.
                known = id.isEmpty() || id.startsWith(QLatin1String("-----")) ||
                        slotRecord(list, slot, id, slot == prioritySlot);
            }
            if (!known) unread_.listSlots.insert({l, slot});
        }
    }
    return true;
}

void TrunkedDownload::scanListTag(QChar list, const QString& tag) {
    if (!talkgroups_ || !talkgroups_->isOpen()) return;
    engine::Table& t = *talkgroups_;
    const char last = link_.traits().lastScanListLetter;
    for (t.First(); !t.Eof(); t.Next()) {
        // A blank Channel is ruled out explicitly, because 0 is the value that marks a list's tag
        // record.
        if (t.isEmpty("Channel") || t.getInteger("Channel") != 0) continue;
        if (scanListLetter(core::fromTable(t.getString("Bank")), last) != list) continue;
        // The user's tag record follows the scanner's tag, as the slot records follow their IDs.
        if (core::fromTable(t.getString("CH_Name")) == tag) return;
        if (writeRecord(t, false, [&](engine::Table& r) { r.setString("CH_Name", core::toTable(tag)); }))
            ++counts_.scanListTags;
        // The search ends at the first tag record of the list, whether or not the write was
        // accepted, so a second one further on keeps its text.
        return;
    }
    // No tag record exists for this list yet. The Channel of 0 and the list letter in Bank are
    // what let a later download find this one and update it.
    if (writeRecord(t, true, [&](engine::Table& r) {
            r.setString("System", core::toTable(o_.system));
            r.setString("Talkgroup", "ScanList AT");
            r.setString("Bank", QString(list).toStdString());
            r.setInteger("Channel", 0);
            r.setBool("CustomLog", false);
            r.setBool("Lockout", false);
            r.setString("CH_Name", core::toTable(tag));
            r.setString("Notes", "ScanList Alpha Tag");
        }))
        ++counts_.scanListTags;
}

bool TrunkedDownload::slotRecord(QChar list, int slot, const QString& id, bool priority) {
    const bool tags = link_.traits().alphaTags;
    const QString tag = tags ? link_.ReadIdAlphaTag(bankLetter_, list, slot, o_.exactTags) : QString();
    // The tag and beep reads are both checked before the table is touched, so a false return has
    // written nothing and the caller can repeat the slot without adding a record twice.
    if (tags && !link_.lastReadKnown()) return false;
    const bool beep = o_.downloadBeepAlert && link_.ReadIdBeepAlert(bankLetter_, list, slot);
    if (o_.downloadBeepAlert && !link_.lastReadKnown()) return false;
    if (!talkgroups_ || !talkgroups_->isOpen()) return true;
    engine::Table& t = *talkgroups_;
    const char last = link_.traits().lastScanListLetter;
    long found = 0;
    for (t.First(); !t.Eof() && !found; t.Next())
        if (!t.isEmpty("Channel") && t.getInteger("Channel") == slot &&
            scanListLetter(core::fromTable(t.getString("Bank")), last) == list)
            found = t.RecNo();
    // The search loop steps on once more after its match, so the table has to be moved back before
    // the edit.
    if (found) t.GoTo(found);
    // A record whose Bank says "2" sits in list B as well; it is updated and says "B" afterwards.
    if (writeRecord(t, !found, [&](engine::Table& r) {
            r.setString("System", core::toTable(o_.system));
            r.setString("Talkgroup", core::toTable(id));
            r.setString("Bank", QString(list).toStdString());
            r.setInteger("Channel", slot);
            r.setBool("CustomLog", priority);
            r.setBool("Lockout", false);
            // An empty tag, or a scanner without tags, leaves the name in an existing record
            // alone.
            if (!tag.isEmpty()) r.setString("CH_Name", core::toTable(tag));
            r.setBool("BeepAlert", beep);
        }))
        ++(found ? counts_.talkgroupsUpdated : counts_.talkgroupsAdded);
    return true;
}

} // namespace qv::trunked
