// Alpha tags of channels, banks, scan lists, ID slots and search ranges (BC780XLT, BC250 family).
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"

namespace qv::scanner {

void ScannerLink::SetChannelAlphaTag(int channel, const QString& tag) {
    exchange(QStringLiteral("TA C ") + channelNumberText(channel) + QLatin1Char(' ') +
                 alignedTag(tag, alignment_),
             0);
}

void ScannerLink::SetBankAlphaTag(const QString& tag, QChar bankLetter) {
    exchange(QStringLiteral("TA B ") + bankLetter + QLatin1Char(' ') + alignedTag(tag, alignment_), 10);
}

void ScannerLink::SetScanListAlphaTag(QChar bankLetter, QChar listLetter, const QString& tag) {
    exchange(QStringLiteral("TA L %1 %2 ").arg(bankLetter).arg(listLetter) + alignedTag(tag, alignment_), 10);
}

void ScannerLink::SetIdAlphaTag(QChar bankLetter, QChar listLetter, int slot, const QString& tag) {
    exchange(QStringLiteral("TA I %1 %2%3 ").arg(bankLetter).arg(listLetter).arg(anySlotText(slot)) +
                 alignedTag(tag, alignment_),
             traits().idReplyLength);
}

void ScannerLink::SetSearchAlphaTag(QChar range, const QString& tag) {
    exchange(QStringLiteral("TA S ") + range + QLatin1Char(' ') + alignedTag(tag, alignment_), 10);
}

QString ScannerLink::ReadChannelAlphaTag(int channel, bool keepLeadingBlanks) {
    const QString reply = read(QStringLiteral("TA C ") + channelNumberText(channel), 50, "TA C ");
    return keepLeadingBlanks ? channelTagAsHeld(reply) : channelTag(reply);
}

QString ScannerLink::ReadBankAlphaTag(QChar bankLetter, bool keepLeadingBlanks) {
    const QString reply = read(QStringLiteral("TA B ") + bankLetter, 40, "TA B ");
    return keepLeadingBlanks ? bankTagAsHeld(reply) : bankTag(reply);
}

QString ScannerLink::ReadScanListAlphaTag(QChar bankLetter, QChar listLetter, bool keepLeadingBlanks) {
    const QString reply = read(QStringLiteral("TA L %1 %2").arg(bankLetter).arg(listLetter), 30, "TA L ");
    return keepLeadingBlanks ? scanListTagAsHeld(reply) : scanListTag(reply);
}

QString ScannerLink::ReadIdAlphaTag(QChar bankLetter, QChar listLetter, int slot, bool keepLeadingBlanks) {
    const QString reply = read(
        QStringLiteral("TA I %1 %2%3").arg(bankLetter).arg(listLetter).arg(anySlotText(slot)), 30, "TA I ");
    return keepLeadingBlanks ? idTagAsHeld(reply) : idTag(reply);
}

QString ScannerLink::ReadSearchAlphaTag(QChar range) {
    return searchTag(exchange(QStringLiteral("TA S ") + range, 30));
}

} // namespace qv::scanner
