// Port, framing, keypad and mode operations, manual mode and identification.
#include "scanner/scanner_link.h"

#include "scanner/port_errors.h"

#include "core/prompter.h"

namespace qv::scanner {

ScannerLink::ScannerLink(SerialTransport& transport, core::Prompter& prompter, core::SettingsStore* settings,
                         Clock* clock)
    : transport_(transport), prompter_(prompter), settings_(settings), clock_(clock ? *clock : steadyClock_),
      reader_(transport, clock_), portName_(defaultPortName()) {}

namespace {
// Measured on pseudo-terminals under load: the bytes of one reply line reach the reader at most
// about 2 ms apart even when the scanner sends them back to back, so a pause of this much more than
// four character times means the line has nothing more to say.
constexpr int kQuietMarginMs = 3;
} // namespace

int ScannerLink::quietGapMs() const {
    const int bps = speed_ > 0 ? speed_ : 9600;
    return (4 * 10 * 1000 + bps - 1) / bps + kQuietMarginMs;
}

void ScannerLink::setModel(int model) {
    if (isValidModel(model)) model_ = model;
}

bool ScannerLink::isOpen() const {
    return open_ && transport_.isOpen();
}

QString ScannerLink::portNameToOpen() const {
    return portName_.trimmed();
}

QString ScannerLink::defaultPortName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("COM2");
#else
    return QStringLiteral("/dev/ttyUSB0");
#endif
}

void ScannerLink::setBusy(bool busy) {
    prompter_.setBusy(busy);
}

QString ScannerLink::withAdvice(const QString& detail) const {
    // Only the program reads its port from the settings; the command-line tool is given one.
    return settings_ ? detail + QStringLiteral("\n\n") + configurationAdvice() : detail;
}

void ScannerLink::OpenScannerPort() {
    if (open_) CloseScannerPort();
    setBusy(true);
    LoadScannerSettings();
    const QString name = portNameToOpen();
    if (!transport_.open(name, speed_)) {
        setBusy(false);
        prompter_.message(QString::fromLatin1(kCannotOpenPortText), core::Prompter::Icon::Error, {},
                          withAdvice(openFailureDetail(transport_.lastOpenFailure(), name)));
        return;
    }
    open_ = true;
    unanswered_ = false;
    silentAt_.reset();
    // Bytes left on the line by an earlier session would answer the first command.
    transport_.clearInput();
    reader_.reset();
    if (!transport_.setQueueSizes(kQueueSize, kQueueSize))
        prompter_.message(QString::fromLatin1(kErrorSettingQueuesText), core::Prompter::Icon::Error, {},
                          withAdvice(QStringLiteral("Port: ") + name));
    if (transport_.isModem())
        prompter_.message(QString::fromLatin1(kModemDetectedText), core::Prompter::Icon::Warning, {},
                          withAdvice(QStringLiteral("Port: ") + name));
    ReadScannerModel();
    setBusy(false);
}

void ScannerLink::CloseScannerPort() {
    if (!open_) return;
    transport_.close();
    open_ = false;
    reader_.reset();
}

void ScannerLink::AbortPendingIO() {
    if (!isOpen()) return;
    transport_.abort();
    reader_.reset();
}

void ScannerLink::writeText(const QString& text) {
    if (!isOpen()) return;
    const QByteArray bytes = text.toLatin1();
    transport_.write(bytes);
    reader_.noteWritten(bytes, [this](const QByteArray& command) { return replyLines(model_, command); });
}

void ScannerLink::SendCommand(const QString& text) {
    writeText(text + QLatin1Char('\r'));
}

void ScannerLink::SendCR() {
    writeText(QStringLiteral("\r"));
}

QString ScannerLink::ReadReply(int n) {
    if (!isOpen()) return {};
    const int limitMs = 50 + 5 * n;
    const QByteArray reply = timing_ == LinkTiming::Standard ? reader_.readStandard(n, limitMs)
                                                             : reader_.readReply(n, limitMs, quietGapMs());
    lastReply_ = QString::fromLatin1(reply);
    return lastReply_;
}

void ScannerLink::DrainReply(int n) {
    if (timing_ == LinkTiming::Standard || !isOpen()) {
        ReadReply(n);
        return;
    }
    lastReply_ = QString::fromLatin1(reader_.drain(n, 50 + 5 * n, quietGapMs()));
}

QString ScannerLink::exchange(const QString& text, int readLength) {
    if (!isOpen()) return {};
    SendCommand(text);
    if (readLength <= 0) return {};
    const QString reply = ReadReply(readLength);
    if (reply.isEmpty()) unanswered_ = true;
    return reply;
}

Contact ScannerLink::checkContact(bool replyMissed) {
    if (open_ && !transport_.isOpen()) return Contact::Lost;
    if (replyMissed) unanswered_ = true;
    if (!unanswered_ || !open_) return Contact::Ok;
    // Nothing has come in since a check found the scanner silent: it still is, and asking again
    // would only wait out another time-out.
    if (silentAt_ && *silentAt_ == reader_.answeredUpTo()) return Contact::Silent;
    unanswered_ = false;
    const int refusedBefore = reader_.refusedCount();
    // Replies still awaited belong to reads that gave up (a poll's among them), so a line that comes
    // alone after them is the identification's.
    reader_.markPendingLate();
    // The check waits longer than a read of its length would: a scanner (or a machine) slowed down
    // by load must not be taken for one gone quiet. A fast read returns as soon as the line is in.
    SendCommand(QStringLiteral("SI"));
    constexpr int kCheckLimitMs = 1000;
    const QByteArray bytes = timing_ == LinkTiming::Standard
                                 ? reader_.readStandard(30, kCheckLimitMs)
                                 : reader_.readReply(30, kCheckLimitMs, quietGapMs());
    lastReply_ = QString::fromLatin1(bytes);
    const QString reply = lastReply_;
    checkRefusals_ += reader_.refusedCount() - refusedBefore;
    if (open_ && !transport_.isOpen()) return Contact::Lost;
    if (!reply.isEmpty()) {
        silentAt_.reset();
        return Contact::Ok;
    }
    unanswered_ = true;
    silentAt_ = reader_.answeredUpTo();
    return Contact::Silent;
}

QString ScannerLink::read(const QString& text, int readLength, const char* form) {
    const QString reply = exchange(text, readLength);
    readKnown_ = isReplyOf(reply, QLatin1String(form));
    return reply;
}

void ScannerLink::PressKey(int key, bool hold) {
    exchange(QStringLiteral("KEY%1%2").arg(key, 2, 10, QLatin1Char('0')).arg(hold ? "H" : ""), 10);
}

void ScannerLink::PressDigitKey(QChar digit) {
    exchange(QStringLiteral("KEY02 ") + digit, 10);
}

void ScannerLink::PressKey03() {
    exchange(QStringLiteral("KEY03"), 10);
}

void ScannerLink::PressKey04() {
    exchange(QStringLiteral("KEY04"), 10);
}

QString ScannerLink::QueryMode(int readLength) {
    return exchange(QStringLiteral("MD"), readLength);
}

void ScannerLink::EnterManualMode() {
    if (!isOpen()) return;
    QString reply = exchange(QStringLiteral("MD"), 256);
    QString next = QStringLiteral("MD");
    const ModelTraits& t = traits();
    if (t.manualModeChecksLcd) {
        reply = exchange(QStringLiteral("LCD TRUNK"), 255);
        next = reply.startsWith(QLatin1String("TRUNK +")) ? QStringLiteral("KEY13")
                                                          : QStringLiteral("LCD TRUNK");
    } else if (t.leaveTrunkFirst > 0 && modeIn(reply, t.leaveTrunkFirst, t.leaveTrunkLast)) {
        next = QStringLiteral("KEY13");
    }
    if (t.manualModeCommand) next = QString::fromLatin1(t.manualModeCommand);
    exchange(next, 5);
    if (t.manualModeConfirmKey01) exchange(QStringLiteral("KEY01"), 5);
}

void ScannerLink::ReadScannerModel() {
    scannerModelName_.clear();
    if (!isOpen()) return;
    scannerModelName_ = scanner::scannerModelName(exchange(QStringLiteral("SI"), 30));
}

VersionInfo ScannerLink::ReadVersionInfo() {
    VersionInfo info;
    if (!isOpen()) return info;
    info.version = versionText(exchange(QStringLiteral("VR"), 25));
    info.information = informationText(exchange(QStringLiteral("SI"), 30));
    return info;
}

void ScannerLink::ShowVersionInfo() {
    if (!isOpen()) return;
    const VersionInfo info = ReadVersionInfo();
    prompter_.message(QStringLiteral("Radio Software Version: ") + info.version +
                          QStringLiteral("\nScanner Information: ") + info.information,
                      core::Prompter::Icon::Information);
}

} // namespace qv::scanner
