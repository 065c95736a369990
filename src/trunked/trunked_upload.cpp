#include "trunked/trunked_upload.h"

#include "trunked/table_query.h"
#include "trunked/trunk_bank.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "reftables/systems_table.h"
#include "scanner/command_text.h"

namespace qv::trunked {

using scanner::ScannerLink;

// What the upload does differently per model, beyond the link's own dispatching.
struct UploadSteps {
    enum class LockOutClearing { KeysInTrunkMode, Menu780, Menu250 };
    LockOutClearing lockOutClearing;
    bool typeStatus;         // says "Uploading System Type/Fleetmap..."
    bool keypadIds;          // IDs keyed in while tracking (no "IC" command with an ID)
    const char* clearedTgId; // "TG" text of an emptied slot
    bool keyOneAroundLists;  // key 1 after clearing the lists and before the talkgroups
    bool acquiredStatus;     // "Trunk Mode Aquired..." before the talkgroups
    bool shortWait;          // a short check for tracking before the talkgroups
};

namespace {

using LC = UploadSteps;

const UploadSteps kSteps[scanner::kScannerModelCount] = {
    {LC::LockOutClearing::KeysInTrunkMode, false, true, "0", true, true, false},      // BC895XLT
    {LC::LockOutClearing::KeysInTrunkMode, true, false, "0", true, true, false},      // BC245XLT
    {LC::LockOutClearing::KeysInTrunkMode, true, false, "000000", true, true, false}, // Pro-2052
    {LC::LockOutClearing::Menu780, true, false, "0", true, false, true},              // BC780XLT
    {LC::LockOutClearing::Menu250, true, false, "0", false, false, true},             // BC250 family
};

const QString kCanceled = QStringLiteral("Uploading Canceled");
const QString kClearingLockOuts = QStringLiteral("Clearing Existing Lockouts...");
const QString kEmptyKeypadId = QStringLiteral("000000000");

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
    return stop_ || link_.prompter().cancelRequested();
}

Outcome TrunkedUpload::finish(Outcome outcome, const QString& text) {
    finalStatus_ = text;
    if (!text.isEmpty()) status(text);
    recordCount({});
    link_.CloseScannerPort();
    return outcome;
}

Outcome TrunkedUpload::cancelled(bool abortIo) {
    if (!link_.isOpen() && !stop_ && !link_.prompter().cancelRequested())
        return finish(Outcome::PortLost, QStringLiteral("Uploading Stopped: Lost Contact with the Scanner"));
    if (abortIo) link_.AbortPendingIO();
    return finish(Outcome::Cancelled, kCanceled);
}

Outcome TrunkedUpload::run(const UploadOptions& options) {
    o_ = options;
    finalStatus_.clear();
    const int model = link_.model();
    applyModelRules(o_, model);
    steps_ = &kSteps[scanner::isValidModel(model) ? model : scanner::BC780XLT];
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
    link_.DrainReply(255);

    if (o_.clearLockOutsFirst && steps_->lockOutClearing != UploadSteps::LockOutClearing::KeysInTrunkMode)
        clearLockOutsByMenu();

    if (steps_->typeStatus) status(QStringLiteral("Uploading System Type/Fleetmap..."));
    programTrunkSystem();

    if (!stopped() && o_.uploadFrequencies && !uploadFrequencies()) return cancelled(true);

    link_.EnterManualMode();
    if (model == scanner::BC250Family)
        status(QStringLiteral("Waiting for Trunk Mode..."));
    else
        link_.PressKey(13);
    const bool tracking = waitForTrunkMode();

    if (o_.clearLockOutsFirst && steps_->lockOutClearing == UploadSteps::LockOutClearing::KeysInTrunkMode) {
        status(kClearingLockOuts);
        link_.PressKey(6, true);
        link_.PressKey(4);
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
    if (!link_.isOpen()) return cancelled(false);
    return finish(Outcome::Completed, QStringLiteral("Uploading Complete"));
}

void TrunkedUpload::clearLockOutsByMenu() {
    status(kClearingLockOuts);
    link_.PressKey(11);
    if (steps_->lockOutClearing == UploadSteps::LockOutClearing::Menu780) {
        link_.PressDigitKey(QLatin1Char('3'));
        link_.PressDigitKey(bankDigit_);
        link_.PressDigitKey(QLatin1Char('4'));
        link_.PressKey(4);
        for (int i = 0; i < 4; ++i)
            link_.PressKey(11);
        return;
    }
    // The BC785D and BC796D keep the lock-out item one place further down their menu.
    const QString name = link_.scannerModelName();
    const bool longerMenu = name == QLatin1String("BC785D") || name == QLatin1String("BC796D");
    link_.PressDigitKey(QLatin1Char('2'));
    link_.PressDigitKey(QLatin1Char('2'));
    link_.PressDigitKey(bankDigit_);
    link_.PressDigitKey(longerMenu ? QLatin1Char('7') : QLatin1Char('6'));
    link_.PressKey(6, true);
    link_.PressKey(7);
    link_.PressKey(1);
    link_.EnterManualMode();
}

void TrunkedUpload::programTrunkSystem() {
    const SystemValues& s = o_.trunk;
    switch (link_.model()) {
    case scanner::BC895XLT:
        link_.SelectTrunkBankBC895(bankLetter_);
        break;
    case scanner::BC245XLT:
        link_.SelectBankForTrunk(bankLetter_);
        link_.ProgramTrunkSystemBC245(bankLetter_, bankDigit_, s.type, o_.uploadFleetMap, s.blocks);
        break;
    case scanner::Pro2052:
        link_.ProgramTrunkSystemPro2052(bankNumber_, s.type, o_.uploadFleetMap, s.blocks);
        break;
    default:
        link_.SelectBankForTrunk(bankLetter_);
        link_.ProgramTrunkSystemBC780(bankLetter_, s.type, o_.uploadFleetMap, s.blocks, s.baseText,
                                      s.offsetText);
        break;
    }
    heard();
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
        ++n;
    }
    return true;
}

bool TrunkedUpload::waitForTrunkMode() {
    bool tracking = false;
    switch (link_.model()) {
    case scanner::BC895XLT:
        tracking = link_.WaitForTrunkModeBC895(bankLetter_);
        break;
    case scanner::BC245XLT:
        tracking = link_.WaitForTrunkModeBC245();
        if (tracking) status(QStringLiteral("Trunk Mode Aquired"));
        break;
    case scanner::Pro2052:
        break;
    case scanner::BC780XLT:
        if (o_.waitForTrunkMode) {
            tracking = link_.WaitForTrunkModeBC780();
            if (tracking) link_.PressKey(1);
        } else {
            link_.EnterManualMode();
        }
        break;
    default:
        if (o_.waitForTrunkMode) {
            status(QStringLiteral("Waiting for Trunk Mode..."));
            link_.PressKey(0);
            tracking = link_.WaitForTrunkModeBC250();
            if (tracking) link_.PressKey(7);
        } else {
            link_.EnterManualMode();
            link_.PressKey(7);
        }
        break;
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
        link_.DrainReply(256);
        if (tags) link_.SetScanListAlphaTag(bankLetter_, list, QStringLiteral(" "));
        for (int slot = 1; slot <= 10; ++slot) {
            if (stopped() || !link_.isOpen()) return false;
            if (tracking) {
                if (steps_->keypadIds)
                    link_.EnterIdByKeypad(list, slot, kEmptyKeypadId);
                else
                    link_.ProgramIdByKeypad(list, slot, kEmptyKeypadId);
            } else {
                link_.SetTalkgroupId(bankLetter_, list, slot, QString::fromLatin1(steps_->clearedTgId));
            }
            recordCount(QString(list) + QString::number(slot));
        }
    }
    if (steps_->keyOneAroundLists) link_.PressKey(1);
    return true;
}

bool TrunkedUpload::uploadTalkgroups(bool tracking) {
    if (!talkgroups_ || !talkgroups_->isOpen()) return true;
    if (steps_->keyOneAroundLists) link_.PressKey(1);
    SystemQuery query(talkgroups_, systemExpression(core::toTable(o_.system)));
    if (!query.active()) return true;
    engine::Table& t = *talkgroups_;
    recordCount(QString::number(t.QueryRecCount()) + QStringLiteral(" Records"));
    t.First();
    const int model = link_.model();
    if (!tracking && model == scanner::BC780XLT) {
        if (o_.waitForTrunkMode) {
            link_.WaitForTrunkModeBC780();
            if (!stop_) link_.prompter().setCancelRequested(false);
        } else {
            link_.PressKey(1);
        }
    }
    if (steps_->acquiredStatus && tracking) status(QStringLiteral("Trunk Mode Aquired..."));
    if (steps_->shortWait) link_.WaitForTrunkModeShort();

    const char last = link_.traits().lastScanListLetter;
    const bool tags = link_.traits().alphaTags;
    const bool ltr = o_.trunk.type == kLtrType;
    for (; !t.Eof(); t.Next()) {
        if (stopped() || !link_.isOpen()) return false;
        const QString talkgroupS = core::fromTable(t.getString("TalkgroupS"));
        const QString id = scannerId(talkgroupS, false);
        const QString name = core::fromTable(t.getString("CH_Name"));
        const QChar list = scanListLetter(core::fromTable(t.getString("Bank")), last);
        if (!list.isNull()) {
            const int slot = int(t.getInteger("Channel"));
            if (tags && slot == 0) {
                link_.DrainReply(256);
                link_.SetScanListAlphaTag(bankLetter_, list, name);
            }
            if (slot >= 1 && slot <= 10) {
                if (o_.uploadScanLists) {
                    if (tracking && !ltr) {
                        if (steps_->keypadIds)
                            link_.EnterIdByKeypad(list, slot, id);
                        else
                            link_.SetIdChannel(list, slot, id);
                    } else {
                        link_.SetTalkgroupId(bankLetter_, list, slot, ltr ? scannerId(talkgroupS, true) : id);
                    }
                    status(QString(list) + QString::number(slot) + QLatin1Char(' ') + id + QLatin1Char(' ') +
                           name);
                    if (tags) link_.SetIdAlphaTag(bankLetter_, list, slot, name);
                }
                if (o_.uploadPriorities && t.getBool("CustomLog")) link_.SetPriorityId(list, slot);
                if (o_.uploadBeepAlert) link_.SetIdBeepAlert(bankLetter_, list, slot, t.getBool("BeepAlert"));
            }
        }
        if (o_.uploadLockOuts && t.getBool("Lockout")) {
            link_.SetIdLockout(id, true);
            status(id + QLatin1Char(' ') + name + QStringLiteral(" LOCKED OUT"));
        }
    }
    return true;
}

} // namespace qv::trunked
