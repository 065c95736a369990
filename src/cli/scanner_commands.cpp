// The scanner-* commands: identify a scanner and talk to it raw, for users who set up or debug a cable.
#include "cli/cli.h"
#include "cli/scanner_options.h"

#include "core/quiet_prompter.h"
#include "scanner/port_errors.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "scanner/scanner_version.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace qv::cli {

namespace {

// Message boxes become lines: information on standard output, warnings and errors (with their
// detail) on standard error. Nothing here asks questions or shows progress.
class ConsolePrompter final : public core::QuietPrompter {
  public:
    void message(const QString& text, Icon icon, const QString&, const QString& detail) override {
        FILE* out = icon == Icon::Warning || icon == Icon::Error ? stderr : stdout;
        std::fprintf(out, "%s\n", qPrintable(text));
        if (!detail.isEmpty()) std::fprintf(out, "%s\n", qPrintable(detail));
    }
};

// Printable ASCII stays, CR ends the line, anything else is shown as \xNN.
std::string shown(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\')
            out += c;
        else if (c == '\\')
            out += "\\\\";
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

int scannerInfo(Args args) {
    const char* use = "quorvane-cli scanner-info --port P [--model N] [--baud B] [--standard-timing]";
    const ScannerOptions options = takeScannerOptions(args, use, ModelFlag::Optional);
    const std::string& port = options.port;
    const bool haveModel = options.modelGiven;
    expectPositional(args, 0, use);

    CoreApplication qt;
    scanner::QtSerialTransport transport;
    ConsolePrompter prompter;
    scanner::ScannerLink link(transport, prompter);
    options.applyTo(link);
    link.OpenScannerPort();
    const auto wentAway = [&port] {
        std::fprintf(stderr, "The device on %s went away during identification.\n", port.c_str());
        return 1;
    };
    // The opening printed why it failed; an opened port that is gone already vanished under us.
    if (!link.isOpen())
        return transport.lastOpenFailure().kind == scanner::OpenFailure::Kind::None ? wentAway() : 1;
    const QString reply = scanner::cutAtCR(link.lastReply());
    if (!scanner::isIdentificationReply(reply)) {
        link.CloseScannerPort();
        if (reply.isEmpty())
            std::fprintf(stderr, "No reply from the scanner on %s.\n", port.c_str());
        else
            std::fprintf(stderr, "Not a scanner's identification on %s: %s\n", port.c_str(),
                         shown(reply.toLatin1()).c_str());
        return 1;
    }
    const QString name = link.scannerModelName();
    if (haveModel && scanner::scannerDiffersFromSetting(name, link.model()))
        std::fprintf(stderr, "%s\n", scanner::kScannerMismatchText);
    const scanner::VersionInfo info = link.ReadVersionInfo();
    if (!link.isOpen()) return wentAway();
    link.CloseScannerPort();
    std::printf("Scanner Model: %s\nRadio Software Version: %s\nScanner Information: %s\n", qPrintable(name),
                shown(info.version.toLatin1()).c_str(), shown(info.information.toLatin1()).c_str());
    return 0;
}

int scannerRaw(Args args) {
    const char* use = "quorvane-cli scanner-raw --port P [--baud B] CMD...";
    // The BC780XLT's speed when none is given; no model is needed to send raw commands.
    const ScannerOptions options = takeScannerOptions(args, use, ModelFlag::Optional);
    const std::string& port = options.port;
    const int speed = options.speed;
    for (const auto& a : args)
        if (a.size() > 2 && a.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + a + "; usage: " + use};
    if (args.empty()) throw UsageError{std::string("usage: ") + use};

    CoreApplication qt;
    scanner::QtSerialTransport transport;
    const QString name = QString::fromStdString(port).trimmed();
    if (!transport.open(name, speed)) {
        std::fprintf(stderr, "%s\n%s\n", scanner::kCannotOpenPortText,
                     qPrintable(scanner::openFailureDetail(transport.lastOpenFailure(), name)));
        return 1;
    }
    // Bytes left on the line by an earlier session would answer the first command.
    transport.clearInput();
    bool answered = false;
    // As long as the link's longest read (256 bytes) may take.
    constexpr int kReplyTimeoutMs = 50 + 5 * 256;
    for (const auto& command : args) {
        transport.write(QByteArray::fromStdString(command) + '\r');
        QByteArray reply;
        QElapsedTimer timer;
        timer.start();
        while (transport.isOpen()) {
            const qint64 left = kReplyTimeoutMs - timer.elapsed();
            if (left <= 0) break;
            const QByteArray byte = transport.read(1, int(left));
            if (byte.isEmpty()) break;
            if (byte == "\r") break;
            reply += byte;
        }
        std::printf("%s\n", shown(reply).c_str());
        std::fflush(stdout);
        answered = answered || !reply.isEmpty();
        if (!transport.isOpen()) {
            std::fprintf(stderr, "The port %s closed during the exchange (the device went away).\n",
                         port.c_str());
            return 1;
        }
    }
    transport.close();
    if (!answered) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", port.c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration registrations[] = {
    {"scanner-info", scannerInfo, "scanner-info --port P [--model N] [--baud B] [--standard-timing]"},
    {"scanner-raw", scannerRaw, "scanner-raw --port P [--baud B] CMD...      (one reply line per command)"},
};

} // namespace

} // namespace qv::cli
