// Talkgroup IDs in scan lists, priorities, beep alerts, lock-outs and enabled scan lists.
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"

namespace qv::scanner {

void ScannerLink::SetTalkgroupId(QChar bankLetter, QChar listLetter, int slot, const QString& id) {
    const auto digit = slotDigit(slot);
    if (!digit) return;
    exchange(QStringLiteral("TG %1 %2%3 %4").arg(bankLetter).arg(listLetter).arg(*digit).arg(id), 0);
}

void ScannerLink::SetIdChannel(QChar listLetter, int slot, const QString& id) {
    const auto digit = slotDigit(slot);
    if (!digit) return;
    exchange(QStringLiteral("IC %1%2 %3").arg(listLetter).arg(*digit).arg(id), traits().idReplyLength);
}

void ScannerLink::keyIdEntry(QChar listLetter, QChar slot, const QString& keyed) {
    SendCommand(QStringLiteral("IC %1%2").arg(listLetter).arg(slot));
    for (QChar c : keyed) {
        if (c.isDigit())
            PressDigitKey(c);
        else
            PressKey03();
    }
    PressKey04();
}

void ScannerLink::EnterIdByKeypad(QChar listLetter, int slot, const QString& id) {
    const auto digit = slotDigit(slot);
    if (!digit || !isOpen()) return;
    keyIdEntry(listLetter, *digit, keyedIdText(id, false));
}

void ScannerLink::ProgramIdByKeypad(QChar listLetter, int slot, const QString& id) {
    const auto digit = slotDigit(slot);
    if (!digit || !isOpen()) return;
    keyIdEntry(listLetter, *digit, keyedIdText(id, true));
    SendCommand(QStringLiteral("IC %1%2 %3").arg(listLetter).arg(*digit).arg(id));
}

void ScannerLink::SetPriorityId(QChar listLetter, int slot) {
    exchange(QStringLiteral("PI ") + listLetter + anySlotText(slot), 15);
}

void ScannerLink::SetIdBeepAlert(QChar bankLetter, QChar listLetter, int slot, bool on) {
    exchange(QStringLiteral("BA%1 I %2 %3%4")
                 .arg(on ? "N" : "F")
                 .arg(bankLetter)
                 .arg(listLetter)
                 .arg(anySlotText(slot)),
             20);
}

void ScannerLink::SetIdLockout(const QString& id, bool lock) {
    exchange(QStringLiteral("IL") + (lock ? QStringLiteral("R ") : QStringLiteral("D ")) + id, 10);
}

void ScannerLink::SetEnabledScanLists(const QString& designators) {
    exchange(QStringLiteral("IS ") + enabledListsText(designators), 50);
}

QString ScannerLink::ReadIdChannel(QChar listLetter, int slot) {
    readKnown_ = false;
    const auto digit = slotDigit(slot);
    if (!digit) return {};
    return idChannelId(read(QStringLiteral("IC %1%2").arg(listLetter).arg(*digit), 30, "IC"));
}

QString ScannerLink::ReadTalkgroupId(QChar bankLetter, QChar listLetter, int slot) {
    readKnown_ = false;
    const auto digit = slotDigit(slot);
    if (!digit) return {};
    return talkgroupId(
        read(QStringLiteral("TG %1 %2%3").arg(bankLetter).arg(listLetter).arg(*digit), 20, "TG"));
}

int ScannerLink::ReadPriorityId(QChar listLetter) {
    return priorityIdSlot(read(QStringLiteral("PI ") + listLetter, 15, "PI "));
}

bool ScannerLink::ReadIdBeepAlert(QChar bankLetter, QChar listLetter, int slot) {
    return thirdCharacterIsN(read(
        QStringLiteral("BA I %1 %2%3").arg(bankLetter).arg(listLetter).arg(anySlotText(slot)), 13, "BA"));
}

} // namespace qv::scanner
