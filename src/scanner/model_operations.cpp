// The operations that pick the configured model's variant of a command family from the traits
// table, so that the flows call one operation whatever the scanner.
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"

namespace qv::scanner {

namespace {

const QString kClearedKeypadId = QStringLiteral("000000000");

} // namespace

void ScannerLink::ProgramTrunkSystem(const TrunkSystem& s) {
    if (!isOpen()) return;
    const QChar letter = bankLetterOf(s.bankNumber);
    switch (traits().trunkProgramming) {
    case TrunkProgramming::SelectBankOnly:
        SelectTrunkBankBC895(letter);
        break;
    case TrunkProgramming::BC245:
        SelectBankForTrunk(letter);
        ProgramTrunkSystemBC245(letter, bankDigitOf(s.bankNumber), s.type, s.fleetMap, s.blocks);
        break;
    case TrunkProgramming::Pro2052:
        ProgramTrunkSystemPro2052(s.bankNumber, s.type, s.fleetMap, s.blocks);
        break;
    case TrunkProgramming::BC780:
        SelectBankForTrunk(letter);
        ProgramTrunkSystemBC780(letter, s.type, s.fleetMap, s.blocks, s.baseText, s.offsetText);
        break;
    }
}

void ScannerLink::SelectChannelBank(int bankNumber) {
    switch (traits().channelBankSelection) {
    case ChannelBankSelection::BC245:
        SelectChannelBankBC245(bankDigitOf(bankNumber));
        break;
    case ChannelBankSelection::Pro2052:
        SelectChannelBankPro2052(bankNumber);
        break;
    case ChannelBankSelection::None:
        break;
    }
}

void ScannerLink::SetChannelDelay(bool on, int amount) {
    switch (delayCommand(model_, scannerModelName_)) {
    case DelayCommand::Amount:
        SetDelay(on, amount);
        break;
    case DelayCommand::Switch:
        SetDelaySwitch(on);
        break;
    case DelayCommand::None:
        break;
    }
}

void ScannerLink::ClearTrunkLockouts(QChar bankDigit) {
    if (!isOpen()) return;
    switch (traits().lockoutClearing) {
    case LockoutClearing::Menu3:
        PressKey(11);
        PressDigitKey(QLatin1Char('3'));
        PressDigitKey(bankDigit);
        PressDigitKey(QLatin1Char('4'));
        PressKey(4);
        for (int i = 0; i < 4; ++i)
            PressKey(11);
        break;
    case LockoutClearing::Menu22: {
        const ReportedModel* named = reportedModel(scannerModelName_);
        PressKey(11);
        PressDigitKey(QLatin1Char('2'));
        PressDigitKey(QLatin1Char('2'));
        PressDigitKey(bankDigit);
        PressDigitKey(QLatin1Char(named ? named->lockoutMenuDigit : '6'));
        PressKey(6, true);
        PressKey(7);
        PressKey(1);
        EnterManualMode();
        break;
    }
    case LockoutClearing::TrunkKeypad:
        PressKey(6, true);
        PressKey(4);
        break;
    }
}

void ScannerLink::WriteTalkgroupId(QChar bankLetter, QChar listLetter, int slot, const QString& id,
                                   bool trunkTracking) {
    if (!trunkTracking)
        SetTalkgroupId(bankLetter, listLetter, slot, id);
    else if (traits().idByKeypadInTrunkMode)
        EnterIdByKeypad(listLetter, slot, id);
    else
        SetIdChannel(listLetter, slot, id);
}

void ScannerLink::ClearTalkgroupSlot(QChar bankLetter, QChar listLetter, int slot, bool trunkTracking) {
    if (!trunkTracking)
        SetTalkgroupId(bankLetter, listLetter, slot, QString::fromLatin1(traits().clearedId));
    else if (traits().idByKeypadInTrunkMode)
        EnterIdByKeypad(listLetter, slot, kClearedKeypadId);
    else
        ProgramIdByKeypad(listLetter, slot, kClearedKeypadId);
}

QString ScannerLink::ReadTalkgroupSlot(QChar bankLetter, QChar listLetter, int slot, bool trunkTracking) {
    if (trunkTracking) return ReadIdChannel(listLetter, slot);
    if (traits().readsTalkgroupIds) return ReadTalkgroupId(bankLetter, listLetter, slot);
    readKnown_ = false; // this scanner gives its IDs only while it tracks
    return {};
}

} // namespace qv::scanner
