// Trunked system commands: bank selection, trunking type and fleet map, and their read-back.
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"

namespace qv::scanner {

namespace {

QString typeCode(const ModelTraits& traits, int type) {
    if (type < 0 || type > 8 || !traits.typeCodes[size_t(type)]) return {};
    return QString::fromLatin1(traits.typeCodes[size_t(type)]);
}

QString blockCommand(QChar bankLetter, int block, int sizeCode) {
    return QStringLiteral("FB %1 %2 %3").arg(bankLetter).arg(block).arg(sizeCodeText(sizeCode));
}

} // namespace

void ScannerLink::SelectBankForTrunk(QChar bankLetter) {
    exchange(QStringLiteral("SB ") + bankLetter, 10);
}

void ScannerLink::SelectBankShort(QChar bank) {
    exchange(QStringLiteral("SB ") + bank, 5);
}

void ScannerLink::PressBankKey(QChar bankDigit) {
    exchange(QStringLiteral("KEY02 ") + bankDigit, 5);
}

void ScannerLink::PressTrunkBankKey(QChar bankLetter) {
    exchange(QStringLiteral("KEY21 ") + bankLetter, 5);
}

void ScannerLink::SelectTrunkBankPro2052(int bankNumber) {
    if (!isOpen()) return;
    if (bankNumber >= 11 && bankNumber <= 20) PressKey(14);
    exchange(QStringLiteral("KEY02 ") + bankDigitOf(bankNumber), 5);
}

void ScannerLink::ProgramTrunkSystemBC245(QChar bankLetter, QChar bankDigit, int type, bool fleetMap,
                                          const FleetMap& blocks) {
    if (!isOpen()) return;
    const QString code = typeCode(traits(), type);
    exchange(QStringLiteral("TR ") + bankLetter + (code.isEmpty() ? QString() : QLatin1Char(' ') + code), 5);
    if (fleetMap && type == 1)
        for (int block = 0; block < 8; ++block)
            SendCommand(blockCommand(bankLetter, block, blocks[size_t(block)]));
    if (modeIn(QueryMode(10), 6, 21)) SendCommand(QStringLiteral("KEY13"));
    exchange(QStringLiteral("KEY13H"), 10);
    PressBankKey(bankDigit);
    ReadReply(10);
    PressKey(4);
    if (QueryMode(10).startsWith(QLatin1String("MD08"))) PressBankKey(bankDigit);
}

void ScannerLink::ProgramTrunkSystemPro2052(int bankNumber, int type, bool fleetMap, const FleetMap& blocks) {
    if (!isOpen()) return;
    DrainReply(10);
    exchange(QStringLiteral("MA001"), 50);
    const QChar bankLetter = bankLetterOf(bankNumber);
    const QString code = typeCode(traits(), type);
    exchange(QStringLiteral("TR ") + bankLetter + (code.isEmpty() ? QString() : QLatin1Char(' ') + code), 5);
    if (fleetMap && type == 1) {
        // This model paces the block commands by reading before each CR.
        for (int block = 0; block < 8; ++block) {
            writeText(blockCommand(bankLetter, block, blocks[size_t(block)]));
            ReadReply(10);
            SendCR();
        }
    }
    if (modeIn(QueryMode(10), 6, 21)) SendCommand(QStringLiteral("KEY13"));
    SendCommand(QStringLiteral("KEY13H"));
    SelectTrunkBankPro2052(bankNumber);
    PressKey(4);
    PressKey(9);
    QueryMode(10);
}

void ScannerLink::ProgramTrunkSystemBC780(QChar bankLetter, int type, bool fleetMap, const FleetMap& blocks,
                                          const QString& baseText, const QString& offsetText) {
    if (!isOpen()) return;
    SendCommand(QStringLiteral("MA001"));
    SendCommand(QStringLiteral("TR ") + bankLetter + QLatin1Char(' ') + typeCode(traits(), type));
    if (traits().trunkBankOnCommand) SendCommand(QStringLiteral("TBN ") + bankLetter);
    ReadReply(5);
    if (fleetMap && type == 1)
        for (int block = 0; block < 8; ++block)
            SendCommand(blockCommand(bankLetter, block, blocks[size_t(block)]));
    if (fleetMap && (type == 4 || type == 5))
        SendCommand(QStringLiteral("TR %1 %2 ").arg(bankLetter).arg(type) +
                    baseOffsetField(baseText, offsetText));
}

void ScannerLink::SelectTrunkBankBC895(QChar bankLetter) {
    if (!isOpen()) return;
    exchange(QStringLiteral("MA001"), 40);
    exchange(QStringLiteral("KEY13H"), 10);
    PressTrunkBankKey(bankLetter);
}

TrunkTypeReading ScannerLink::ReadTrunkType(QChar bankLetter) {
    TrunkTypeReading reading;
    readKnown_ = false;
    if (!isOpen()) return reading;
    DrainReply(20);
    reading.type = trunkType(
        read(traits().trunkTypeQueryNamesBank ? QStringLiteral("TB ") + bankLetter : QStringLiteral("TB"), 20,
             "TB"));
    bool known = readKnown_;
    if (reading.type == 1)
        for (int block = 0; block < 8; ++block) {
            reading.blocks[size_t(block)] =
                blockSizeCode(read(QStringLiteral("FB %1 %2").arg(bankLetter).arg(block), 10, "FB"));
            known = known && readKnown_;
        }
    readKnown_ = known;
    return reading;
}

} // namespace qv::scanner
