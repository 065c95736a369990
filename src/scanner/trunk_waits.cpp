// Switching into trunk tracking and waiting for the scanner to report it.
#include "scanner/scanner_link.h"

#include "core/prompter.h"

namespace qv::scanner {

namespace {
constexpr int kProgressSteps = 8;
}

bool ScannerLink::waitForTrunkMode(const TrunkWaitTraits& wait) {
    using Display = TrunkWaitTraits::Display;
    if (!isOpen()) return false;
    setBusy(true);
    const bool dialog = wait.display == Display::StatusDialog;
    if (dialog) {
        prompter_.showStatus(QStringLiteral("Waiting for Trunk Mode..."));
        prompter_.setStatusLine2(QStringLiteral("Click Cancel to Skip Waiting."));
        prompter_.setProgressRange(0, kProgressSteps);
        prompter_.setProgress(0);
    }
    const qint64 start = clock_.nowMs();
    int position = 0;
    bool accepted = false;
    for (;;) {
        const QString reply = pollMode(wait.pollReadLength);
        // An unanswered poll: one identification tells a scanner gone quiet, which would otherwise
        // be polled to the limit, from one that missed a reply while it switched.
        if (reply.isEmpty() && checkContact(true) != Contact::Ok) break;
        if (wait.display == Display::StatusPanel) prompter_.setStatusText(cutAtCR(reply));
        if (modeIn(reply, wait.first, wait.last) || modeIn(reply, wait.first2, wait.last2)) {
            accepted = true;
            break;
        }
        if (reply.startsWith(QLatin1String("MD00")) ||
            (wait.answersMd01AndNg &&
             (reply.startsWith(QLatin1String("MD01")) || reply.startsWith(QLatin1String("NG"))))) {
            DrainReply(50);
            SendCommand(QStringLiteral("KEY00"));
            DrainReply(50);
        }
        const qint64 elapsed = clock_.nowMs() - start;
        if (dialog && position < kProgressSteps && elapsed >= qint64(position) * 1000)
            prompter_.setProgress(++position);
        prompter_.processEvents();
        if (dialog && prompter_.cancelRequested()) {
            if (wait.clearLine2OnCancel) prompter_.setStatusLine2({});
            break;
        }
        // A port that went away mid-wait ends it at once rather than spinning to the limit.
        if (!isOpen() || elapsed >= wait.limitMs) break;
    }
    if (dialog) prompter_.hideStatus();
    if (accepted && wait.confirmKey) exchange(QString::fromLatin1(wait.confirmKey), 5);
    if (wait.finalDrain) DrainReply(10);
    setBusy(false);
    return accepted;
}

QString ScannerLink::pollMode(int readLength) {
    // A standard read waits out its whole time-out for a reply shorter than it asks for, and that
    // sets how often the scanner is asked. The poll reads that way in both timings, so that both
    // send the same polls at the same pace.
    if (!isOpen()) return {};
    SendCommand(QStringLiteral("MD"));
    lastReply_ = QString::fromLatin1(reader_.readStandard(readLength, 50 + 5 * readLength));
    return lastReply_;
}

bool ScannerLink::WaitForTrunkModeBC895(QChar bankLetter) {
    if (!isOpen()) return false;
    DrainReply(50);
    exchange(QStringLiteral("MA001"), 50);
    exchange(QStringLiteral("KEY13"), 10);
    exchange(QStringLiteral("KEY21 ") + bankLetter, 15);
    return waitForTrunkMode(modelTraits(BC895XLT).trunkWaitTraits);
}

bool ScannerLink::WaitForTrunkModeBC245() {
    if (!isOpen()) return false;
    exchange(QStringLiteral("MA001"), 255);
    exchange(QStringLiteral("KEY13"), 15);
    return waitForTrunkMode(modelTraits(BC245XLT).trunkWaitTraits);
}

bool ScannerLink::WaitForTrunkModeBC780() {
    if (!isOpen()) return false;
    const QString lcd = exchange(QStringLiteral("LCD TRUNK"), 15);
    // A "-" in the seventh place means the trunk indicator is off.
    if (lcd.size() >= 7 && lcd.at(6) == QLatin1Char('-')) exchange(QStringLiteral("KEY13"), 5);
    exchange(QStringLiteral("KEY00"), 5);
    return waitForTrunkMode(modelTraits(BC780XLT).trunkWaitTraits);
}

bool ScannerLink::WaitForTrunkModeBC250() {
    if (!isOpen()) return false;
    exchange(QStringLiteral("KEY00"), 5);
    return waitForTrunkMode(modelTraits(BC250Family).trunkWaitTraits);
}

bool ScannerLink::WaitForTrunkModeShort() {
    return waitForTrunkMode(shortTrunkWait());
}

bool ScannerLink::WaitForTrunkMode(QChar bankLetter) {
    switch (traits().trunkWait) {
    case TrunkWaitKind::BC895:
        return WaitForTrunkModeBC895(bankLetter);
    case TrunkWaitKind::BC245:
        return WaitForTrunkModeBC245();
    case TrunkWaitKind::BC780:
        return WaitForTrunkModeBC780();
    case TrunkWaitKind::BC250:
        return WaitForTrunkModeBC250();
    case TrunkWaitKind::None:
        break;
    }
    return false;
}

} // namespace qv::scanner
