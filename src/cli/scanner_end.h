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
    ScannerOptions options;
    std::string port;
    ScannerEnd(ConsolePrompter& prompter, const ScannerOptions& o)
        : link(transport, prompter), options(o), port(o.port) {
        o.applyTo(link);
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
