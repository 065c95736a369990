// Conventional channel, bank and switch commands, and keypad bank selection.
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"
#include "scanner/reply_parsers.h"

#include <algorithm>

namespace qv::scanner {

namespace {
QString onOff(bool on) {
    return on ? QStringLiteral("N") : QStringLiteral("F");
}
} // namespace

void ScannerLink::ProgramChannelFrequency(int channel, const QString& text, bool trunk) {
    const bool trunkMark = trunk && traits().trunkFrequencyFlag;
    exchange(QStringLiteral("PM") + channelNumberText(channel) +
                 (trunkMark ? QLatin1Char('T') : QLatin1Char(' ')) + frequencyField(text),
             40);
}

void ScannerLink::SetReceiveMode(const QString& mode) {
    exchange(QStringLiteral("RM ") + mode, 5);
}

void ScannerLink::SetDelaySwitch(bool on) {
    exchange(QStringLiteral("DL") + onOff(on), 0);
}

void ScannerLink::SetDelay(bool on, int amount) {
    exchange(QStringLiteral("DL") + onOff(on && amount != 0) +
                 (amount != 0 ? delayAmountText(amount) : QString()),
             5);
}

void ScannerLink::SetAttenuator(bool on) {
    exchange(QStringLiteral("AT") + onOff(on), 5);
}

void ScannerLink::SetTapeSwitch(bool on) {
    exchange(QStringLiteral("AR") + onOff(on), 5);
}

void ScannerLink::SetChannelLockout(bool on) {
    exchange(QStringLiteral("LO") + onOff(on), 5);
}

void ScannerLink::SetChannelBeepAlert(int channel, bool on) {
    exchange(QStringLiteral("BA") + onOff(on) + QStringLiteral(" C ") + channelNumberText(channel), 12);
}

void ScannerLink::SetTone(int index, bool lockout) {
    exchange(QStringLiteral("CS") + toneText(index, traits().toneDigits == 3) +
                 (lockout ? QStringLiteral("L") : QString()),
             5);
}

void ScannerLink::SetStepSize(const QString& stepText) {
    if (!isOpen()) return;
    DrainReply(5);
    exchange(QStringLiteral("ST ") + stepCode(stepText), 4);
}

void ScannerLink::SetBankPriorityChannel(int channel, QChar bankLetter) {
    exchange(QStringLiteral("PC ") + bankLetter + channelNumberText(channel), 5);
}

void ScannerLink::SetIdSwitch(bool on) {
    exchange(QStringLiteral("ID") + onOff(on), 5);
}

void ScannerLink::SetQuSwitch(bool on) {
    exchange(QStringLiteral("QU") + onOff(on), 5);
}

ChannelReading ScannerLink::ReadChannel(int channel) {
    readKnown_ = false;
    if (!isOpen()) return {};
    const QString reply = read(QStringLiteral("MA") + channelNumberText(channel), 35, "C");
    const ChannelReading reading = channelReading(reply, traits());
    readKnown_ = readKnown_ && !reading.frequency.isEmpty();
    // A short reply is followed by one more read so that its remainder does not answer the next command.
    if (!isChannelLine(reply)) ReadReply(35);
    return reading;
}

QString ScannerLink::ReadReceiveMode() {
    return receiveMode(read(QStringLiteral("RM"), 8, "RM "));
}

int ScannerLink::ReadDelay() {
    readKnown_ = false;
    if (!isOpen()) return 2;
    return delayAmount(read(QStringLiteral("DL"), 8, "DL"));
}

QString ScannerLink::ReadStepSize() {
    readKnown_ = false;
    if (!isOpen()) return QStringLiteral("0.0");
    return stepText(read(QStringLiteral("ST"), 12, "ST "));
}

int ScannerLink::ReadTone() {
    return toneIndex(read(QStringLiteral("CS"), 9, "CS"));
}

bool ScannerLink::ReadChannelBeepAlert(int channel) {
    return thirdCharacterIsN(read(QStringLiteral("BA C ") + channelNumberText(channel), 12, "BA"));
}

int ScannerLink::ReadBankPriorityChannel(QChar bankLetter) {
    const QString reply = read(QStringLiteral("PC ") + bankLetter, 10, "PC ");
    const int channel = bankPriorityChannel(reply);
    // Channel 1000 travels as "000", as it is sent. Only a scanner with 1000 channels has it, and
    // only in its last bank (the upload names channels past the tenth bank with "J" too); in any
    // other bank "000" is no priority channel.
    const int bankSize = std::max(1, traits().bankSize);
    const QChar lastBank = QLatin1Char(char('A' + std::min((1000 - 1) / bankSize, 9)));
    if (channel == 0 && traits().channelCount >= 1000 && bankLetter == lastBank &&
        cutAtCR(fromFirst(reply, QLatin1Char('P'))).mid(4) == QLatin1String("000"))
        return 1000;
    return channel;
}

void ScannerLink::SelectChannelBankBC245(QChar bankDigit) {
    if (!isOpen()) return;
    exchange(QStringLiteral("MA001"), 255);
    exchange(QStringLiteral("KEY13H"), 50);
    PressBankKey(bankDigit);
    ReadReply(5);
    SendCommand(QStringLiteral("KEY04"));
}

void ScannerLink::SelectChannelBankPro2052(int bankNumber) {
    if (!isOpen()) return;
    exchange(QStringLiteral("MA001"), 100);
    exchange(QStringLiteral("KEY13H"), 20);
    SelectChannelBankKey(bankNumber);
    ReadReply(5);
    SendCommand(QStringLiteral("KEY04"));
}

void ScannerLink::SelectChannelBankKey(int bankNumber) {
    if (!isOpen()) return;
    if (bankNumber > 10) {
        exchange(QStringLiteral("KEY14"), 5);
        bankNumber -= 10;
    }
    exchange(QStringLiteral("KEY02 ") + QString::number(bankNumber % 10), 5);
}

} // namespace qv::scanner
