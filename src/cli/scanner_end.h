// The scanner end of the channel and snapshot commands: port, speed and model from the flags,
// opened as the Channel Manager opens it, and status texts printed as lines.
#pragma once

#include "cli/cli.h"
#include "cli/console_prompter.h"
#include "cli/scanner_options.h"

#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace qv::cli {

inline int modelOption(Args& args, const char* use) {
    std::string model;
    if (!takeOption(args, "--model", model)) throw UsageError{std::string("usage: ") + use};
    return modelNumber(model);
}

inline void printLine(const QString& text) {
    if (text.isEmpty()) return;
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Lines about the snapshot and the read-back go to standard error, so the upload's own status
// lines on standard output stay as they were.
inline void printNote(const QString& text) {
    if (text.isEmpty()) return;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

struct ScannerEnd {
    CoreApplication qt;
    scanner::QtSerialTransport transport;
    scanner::ScannerLink link;
    std::string port;
    ScannerEnd(ConsolePrompter& prompter, Args& args, int model, const char* use)
        : link(transport, prompter) {
        if (!takeOption(args, "--port", port)) throw UsageError{std::string("usage: ") + use};
        std::string baud;
        link.setModel(model);
        link.setPortName(QString::fromStdString(port));
        link.setSpeed(takeOption(args, "--baud", baud) ? number(baud, "--baud", 1, 4'000'000)
                                                       : link.traits().defaultSpeed);
    }
    // False (with the reason on standard error) when the port did not open.
    bool open(ConsolePrompter& prompter) {
        link.OpenScannerPort();
        if (link.isOpen()) return true;
        std::fprintf(stderr, "%s\n", prompter.failure("The scanner port could not be opened.").c_str());
        return false;
    }
};

} // namespace qv::cli
