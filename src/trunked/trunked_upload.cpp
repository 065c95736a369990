#include "trunked/trunked_upload.h"

#include "trunked/left_out.h"
#include "trunked/table_query.h"
#include "trunked/trunk_bank.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "reftables/systems_table.h"
#include "scanner/command_text.h"
#include "scanner/contact.h"

namespace qv::trunked {

using scanner::ScannerLink;

namespace {

const QString kCanceled = QStringLiteral("Uploading Canceled");
const QString kClearingLockOuts = QStringLiteral("Clearing Existing Lockouts...");

} // namespace

std::optional<SystemValues> lookUpSystem(reftables::SystemsTable& systems, const QString& name) {
    if (!systems.findSystem(core::toTable(name))) return std::nullopt;
    const engine::Table& t = systems.table();
    SystemValues s;
    s.type = int(t.getInteger("TTType"));
    for (int b = 0; b < 8; ++b)
        s.blocks[size_t(b)] = int(t.getInteger("Block" + std::to_string(b)));
    s.baseText = scanner::baseText(t.getFloat("Base"));
    s.offsetText = scanner::offsetText(t.getFloat("OffSet"));
    s.enabledLists = core::fromTable(t.getString("EnabledSLs"));
    return s;
}

TrunkedUpload::TrunkedUpload(ScannerLink& link, engine::Table* talkgroups, engine::Table* frequencies,
                             core::SettingsStore* settings)
    : link_(link), talkgroups_(talkgroups), frequencies_(frequencies), settings_(settings) {}

void TrunkedUpload::requestStop() {
    stop_ = true;
    link_.prompter().setCancelRequested(true);
}

void TrunkedUpload::status(const QString& text) {
    if (onStatus) onStatus(text);
}

void TrunkedUpload::recordCount(const QString& text) {
    if (onRecordCount) onRecordCount(text);
}

void TrunkedUpload::heard() {
    if (!link_.lastReply().isEmpty()) answered_ = true;
}

bool TrunkedUpload::stopped() {
    link_.prompter().processEvents();
    return stop_ || link_.prompter().cancelRequested() || !inContact();
}

// One identification exchange, only after a command went unanswered, tells a scanner that missed a
// reply from one gone quiet; the port going away is noticed at once.
bool TrunkedUpload::inContact() {
    if (contact_ == scanner::Contact::Ok) contact_ = link_.checkContact();
    if (contact_ != scanner::Contact::Ok || !link_.isOpen()) return false;
    confirm();
    return true;
}

void TrunkedUpload::confirm() {
    while (!unconfirmed_.empty() && unconfirmed_.front().first <= link_.answeredUpTo()) {
        lastWritten_ = unconfirmed_.front().second;
        unconfirmed_.pop_front();
    }
}

// An item's commands are all sent; some (an ID written by "TG") are not read, and count as taken
// only once a later read shows the scanner answered them.
void TrunkedUpload::sent(const QString& item) {
    if (link_.isOpen()) lastSentWhole_ = item;
    unconfirmed_.emplace_back(link_.commandsSent(), item);
    inContact();
}

// After a drain: replies it did not get count as missed, and the scanner is asked once whether it
// is still there.
bool TrunkedUpload::replied() {
    if (contact_ == scanner::Contact::Ok && link_.answeredUpTo() < link_.commandsSent())
        contact_ = link_.checkContact(true);
    return inContact();
}

// At the end of a step whose last commands are not read (an alpha tag, an ID by "TG"): their
// replies are waited for, so that the step is called done only when the scanner took it.
bool TrunkedUpload::settled() {
    if (link_.answeredUpTo() < link_.commandsSent()) link_.DrainReply(64);
    return replied();
}

Outcome TrunkedUpload::finish(Outcome outcome, const QString& text) {
    finalStatus_ = text;
    if (!text.isEmpty()) status(text);
    recordCount({});
    link_.CloseScannerPort();
    return outcome;
}

Outcome TrunkedUpload::cancelled(bool abortIo) {
    confirm(); // replies read since the last item's check
    if (contact_ == scanner::Contact::Silent)
        return finish(Outcome::NoAnswer, scanner::stoppedText(QStringLiteral("Uploading"),
                                                              scanner::Contact::Silent, lastWritten_));
    if (!link_.isOpen() && !stop_ && !link_.prompter().cancelRequested())
        return finish(Outcome::PortLost, scanner::stoppedText(QStringLiteral("Uploading"),
                                                              scanner::Contact::Lost, lastSentWhole_));
    if (abortIo) link_.AbortPendingIO();
    return finish(Outcome::Cancelled, kCanceled);
}

Outcome TrunkedUpload::run(const UploadOptions& options) {
    o_ = options;
    finalStatus_.clear();
    lastWritten_.clear();
    lastSentWhole_.clear();
    unconfirmed_.clear();
    contact_ = scanner::Contact::Ok;
    applyModelRules(o_, link_.model());
    const scanner::TrunkUploadSteps& wait = link_.traits().trunkUpload;
    core::Prompter& prompter = link_.prompter();

    link_.setAlignment(o_.alignment);
    if (settings_)
        settings_->WriteInteger(QStringLiteral("Scanner"), QStringLiteral("AlphaTag Alignment"),
                                o_.alignment);

    const auto bank = bankAt(o_.bankPosition, link_.traits());
    if (o_.system.isEmpty()) {
        prompter.message(QStringLiteral("First, Select a System to Upload."),
                         core::Prompter::Icon::Information);
        return Outcome::MissingChoice;
    }
    if (!bank) {
        prompter.message(QStringLiteral("First, Select a Bank to Upload To."),
                         core::Prompter::Icon::Information);
        return Outcome::MissingChoice;
    }
    bankLetter_ = bank->letter;
    bankDigit_ = bank->digit;
    bankNumber_ = bank->number;

    status(QStringLiteral("Opening Communications Port..."));
    link_.OpenScannerPort();
    stop_ = false;
    prompter.setCancelRequested(false);
    answered_ = false;
    if (!link_.isOpen())
        return finish(Outcome::PortNotOpened, QStringLiteral("Could Not Open Communications Port"));
    heard();

    link_.SetQuSwitch(false);
    heard();
    link_.SetIdSwitch(false);
    heard();
    // Nothing answered the identification or the switches: writing on would only report a
    // programming that never happened.
    if (!answered_) {
        if (!link_.isOpen()) return cancelled(false);
        return finish(Outcome::NoAnswer, QStringLiteral("Uploading Failed: No Reply from the Scanner"));
    }
    link_.EnterManualMode();
    link_.SetQuSwitch(false);
    if (!inContact()) return cancelled(false);
    link_.DrainReply(255);

    // Lock-outs cleared through the menu go before programming; by the keypad, once tracking.
    const bool lockOutsByMenu = link_.traits().lockoutClearing != scanner::LockoutClearing::TrunkKeypad;
    if (o_.clearLockOutsFirst && lockOutsByMenu) {
        status(kClearingLockOuts);
        link_.ClearTrunkLockouts(bankDigit_);
    }

    if (link_.traits().trunkTypeCommands) status(QStringLiteral("Uploading System Type/Fleetmap..."));
    scanner::TrunkSystem system;
    system.bankNumber = bankNumber_;
    system.type = o_.trunk.type;
    system.fleetMap = o_.uploadFleetMap;
    system.blocks = o_.trunk.blocks;
    system.baseText = o_.trunk.baseText;
    system.offsetText = o_.trunk.offsetText;
    link_.ProgramTrunkSystem(system);
    heard();
    if (!inContact()) return cancelled(false);

    if (!stopped() && o_.uploadFrequencies && !uploadFrequencies()) return cancelled(true);

    link_.EnterManualMode();
    if (!inContact()) return cancelled(false);
    if (wait.waitingStatusFirst)
        status(QStringLiteral("Waiting for Trunk Mode..."));
    else
        link_.PressKey(13);
    const bool tracking = waitForTrunkMode();
    if (!inContact()) return cancelled(false);

    if (o_.clearLockOutsFirst && !lockOutsByMenu) {
        status(kClearingLockOuts);
        link_.ClearTrunkLockouts(bankDigit_);
    }

    if (!stopped() && o_.clearScanListsFirst && !clearScanLists(tracking)) return cancelled(false);

    status(QStringLiteral("Uploading Scan Lists, LockOuts, and Priorities(if checked)..."));
    if (stopped()) return cancelled(false);
    if (!uploadTalkgroups(tracking)) return cancelled(false);

    if (stopped()) return cancelled(false);
    if (o_.uploadEnabledScanLists) {
        status(QStringLiteral("Uploading Enabled Scan Lists ") + o_.trunk.enabledLists +
               QStringLiteral("..."));
        link_.SetEnabledScanLists(o_.trunk.enabledLists);
    }
    if (!settled()) return cancelled(false);
    return finish(Outcome::Completed, QStringLiteral("Uploading Complete"));
}

bool TrunkedUpload::uploadFrequencies() {
    status(QStringLiteral("Uploading Frequencies..."));
    if (!frequencies_ || !frequencies_->isOpen()) return true;
    SystemQuery query(frequencies_, systemExpression(core::toTable(o_.system)));
    if (!query.active()) return true;
    engine::Table& t = *frequencies_;
    const QString tag = o_.system.left(16);
    int n = o_.startChannel;
    for (t.First(); !t.Eof(); t.Next()) {
        if (stopped() || !link_.isOpen()) return false;
        if (!t.isEmpty("Channel")) n = int(t.getInteger("Channel")) + o_.startChannel - 1;
        link_.ProgramChannelFrequency(n, scanner::frequencyText(t.getFloat("Frequency")), true);
        heard();
        if (link_.traits().alphaTags) link_.SetChannelAlphaTag(n, tag);
        if (o_.useFmMode) link_.SetReceiveMode(QStringLiteral("FM"));
        sent(scanner::lastText(QStringLiteral("channel written"), n));
        ++n;
    }
    return settled();
}

bool TrunkedUpload::waitForTrunkMode() {
    const scanner::TrunkUploadSteps& w = link_.traits().trunkUpload;
    bool tracking = false;
    if (w.waitIsOptional && !o_.waitForTrunkMode) {
        link_.EnterManualMode();
        if (w.keyWhenNotWaiting >= 0) link_.PressKey(w.keyWhenNotWaiting);
    } else {
        if (w.waitingStatusFirst) status(QStringLiteral("Waiting for Trunk Mode..."));
        if (w.keyBeforeWait >= 0) link_.PressKey(w.keyBeforeWait);
        tracking = link_.WaitForTrunkMode(bankLetter_);
        if (tracking && w.keyWhenTracking >= 0) link_.PressKey(w.keyWhenTracking);
        if (tracking && w.acquiredStatusAtWait) status(QStringLiteral("Trunk Mode Aquired"));
    }
    heard();
    // Cancel in the wait's dialog means "skip waiting", not "stop the upload".
    if (!stop_) link_.prompter().setCancelRequested(false);
    return tracking;
}

bool TrunkedUpload::clearScanLists(bool tracking) {
    status(QStringLiteral("Clearing Scan Lists..."));
    const char last = link_.traits().lastScanListLetter;
    const bool tags = link_.traits().alphaTags;
    for (char l = 'A'; l <= last; ++l) {
        const QChar list = QLatin1Char(l);
        if (stopped()) return false;
        link_.DrainReply(256);
        if (!replied()) return false;
        if (tags && !o_.keepWhenClearing.count({l, 0}))
            link_.SetScanListAlphaTag(bankLetter_, list, QStringLiteral(" "));
        for (int slot = 1; slot <= 10; ++slot) {
            if (stopped() || !link_.isOpen()) return false;
            if (o_.keepWhenClearing.count({l, slot})) continue;
            link_.ClearTalkgroupSlot(bankLetter_, list, slot, tracking);
            recordCount(QString(list) + QString::number(slot));
            sent(QStringLiteral("Last slot cleared: ") + list + QString::number(slot));
        }
    }
    if (link_.traits().trunkUpload.keyOneAroundScanLists) link_.PressKey(1);
    return true;
}

bool TrunkedUpload::uploadTalkgroups(bool tracking) {
    if (!talkgroups_ || !talkgroups_->isOpen()) return true;
    const scanner::TrunkUploadSteps& w = link_.traits().trunkUpload;
    if (w.keyOneAroundScanLists) link_.PressKey(1);
    SystemQuery query(talkgroups_, systemExpression(core::toTable(o_.system)));
    if (!query.active()) return true;
    engine::Table& t = *talkgroups_;
    recordCount(QString::number(t.QueryRecCount()) + QStringLiteral(" Records"));
    t.First();
    if (!tracking && w.waitAgainBeforeIds) {
        if (o_.waitForTrunkMode) {
            link_.WaitForTrunkMode(bankLetter_);
            if (!stop_) link_.prompter().setCancelRequested(false);
        } else {
            link_.PressKey(1);
        }
    }
    if (w.acquiredStatusBeforeIds && tracking) status(QStringLiteral("Trunk Mode Aquired..."));
    if (w.shortWaitBeforeIds) link_.WaitForTrunkModeShort();

    const char last = link_.traits().lastScanListLetter;
    const bool tags = link_.traits().alphaTags;
    const bool ltr = o_.trunk.type == kLtrType;
    for (; !t.Eof(); t.Next()) {
        if (stopped() || !link_.isOpen()) return false;
        const QString talkgroupS = core::fromTable(t.getString("TalkgroupS"));
        const QString id = scannerId(talkgroupS, false);
        const QString name = core::fromTable(t.getString("CH_Name"));
        const QString bankField = core::fromTable(t.getString("Bank"));
        const QChar list = scanListLetter(bankField, last);
        const int slot = int(t.getInteger("Channel"));
        const SlotUse use = slotUse(bankField, t.isEmpty("Channel"), slot, link_.traits());
        if (use == SlotUse::ScanListTag) {
            link_.DrainReply(256);
            link_.SetScanListAlphaTag(bankLetter_, list, name);
        }
        if (use == SlotUse::Id) {
            if (o_.uploadScanLists) {
                // LTR IDs always go by "TG", with their eight characters.
                link_.WriteTalkgroupId(bankLetter_, list, slot, ltr ? scannerId(talkgroupS, true) : id,
                                       tracking && !ltr);
                status(QString(list) + QString::number(slot) + QLatin1Char(' ') + id + QLatin1Char(' ') +
                       name);
                if (tags) link_.SetIdAlphaTag(bankLetter_, list, slot, name);
            }
            if (o_.uploadPriorities && t.getBool("CustomLog")) link_.SetPriorityId(list, slot);
            if (o_.uploadBeepAlert) link_.SetIdBeepAlert(bankLetter_, list, slot, t.getBool("BeepAlert"));
            if (o_.uploadScanLists)
                sent(QStringLiteral("Last ID written: ") + list + QString::number(slot) + QLatin1Char(' ') +
                     id);
        }
        // A record left out of the scan lists still has its lock-out uploaded.
        if (o_.uploadLockOuts && t.getBool("Lockout")) {
            link_.SetIdLockout(id, true);
            status(id + QLatin1Char(' ') + name + QStringLiteral(" LOCKED OUT"));
        }
    }
    return true;
}

} // namespace qv::trunked
