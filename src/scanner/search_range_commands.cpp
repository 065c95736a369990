// Search ranges: entering search mode, reading and writing one range's limits, mode and step.
#include "scanner/scanner_link.h"

#include "scanner/command_text.h"

namespace qv::scanner {

void ScannerLink::LeaveTrunkForSearch() {
    if (!isOpen()) return;
    DrainReply(50);
    if (cutAtCR(exchange(QStringLiteral("MD"), 5)) == QLatin1String("NG"))
        exchange(QStringLiteral("KEY11"), 5);
    if (exchange(QStringLiteral("LCD TRUNK"), 10).contains(QLatin1Char('+')))
        exchange(QStringLiteral("KEY13"), 5);
}

void ScannerLink::EnterSearchMode() {
    if (!isOpen()) return;
    LeaveTrunkForSearch();
    SendCommand(QStringLiteral("KEY09"));
}

SearchRangeReading ScannerLink::ReadSearchRange(QChar range) {
    SearchRangeReading r;
    r.step = QStringLiteral("0.0");
    if (!isOpen()) return r;
    exchange(QStringLiteral("CB ") + range, 5);
    r.lower = limitText(exchange(QStringLiteral("LL ") + range, 15));
    r.upper = limitText(exchange(QStringLiteral("LU ") + range, 15));
    r.mode = receiveMode(exchange(QStringLiteral("RM"), 8));
    r.step = searchStepText(exchange(QStringLiteral("ST"), 12));
    return r;
}

void ScannerLink::WriteSearchRange(QChar range, const QString& lowerLimit, const QString& upperLimit,
                                   const QString& mode, const QString& code) {
    if (!isOpen()) return;
    exchange(QStringLiteral("CB ") + range, 5);
    exchange(QStringLiteral("ST ") + code, 12);
    exchange(QStringLiteral("LL") + limitField(lowerLimit) + QLatin1Char(' ') + range, 15);
    exchange(QStringLiteral("LU") + limitField(upperLimit) + QLatin1Char(' ') + range, 15);
    exchange(QStringLiteral("RM ") + mode, 8);
    exchange(QStringLiteral("ST ") + code, 12);
}

} // namespace qv::scanner
