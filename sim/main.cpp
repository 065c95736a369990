// quorvane-scanner-sim: a simulated scanner on a pseudo-terminal, for trying Quorvane without a
// scanner and for testing the link end to end.
#include "sim/pty_server.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: quorvane-scanner-sim --model MODEL [--baud B] [--latency MS] [--link PATH]\n"
    "                            [--fault KIND[:PREFIX[:SKIP[:COUNT]]]]... [--dump-on-exit] [--log]\n"
    "\n"
    "Opens a pseudo-terminal, prints its device path on the first line of standard output and answers\n"
    "the scanner protocol on it until stopped with Ctrl-C (SIGINT) or SIGTERM.\n"
    "\n"
    "  --model MODEL    0 BC895XLT, 1 BC245XLT, 2 PRO2052, 3 BC780XLT, 4 BC785D; or one of the names\n"
    "                   BC895XLT BC245XLT PRO2052 BC780XLT BC250D BC785D BC296D BC796D\n"
    "  --baud B         line speed the replies are paced at (default: 19200 for models 3 and 4, else 9600)\n"
    "  --latency MS     time the scanner takes before it answers a command (default 5)\n"
    "  --link PATH      also make PATH a symbolic link to the device (removed on exit)\n"
    "  --fault ...      inject a fault into the replies to commands beginning with PREFIX (all when\n"
    "                   empty), after SKIP such commands, COUNT times (-1: always). KIND: silent,\n"
    "                   garble, truncate, late (500 ms), vanish (the device goes away)\n"
    "                   Two kinds count writes only (commands the scanner answers OK; reads are\n"
    "                   not counted), still answer OK, and change what the scanner keeps:\n"
    "                   drop (the write is not stored) and alter (it is stored with its last\n"
    "                   character changed: a digit one up, N and F swapped, else another letter).\n"
    "                   drop:PM:4:1 loses the fifth channel frequency written; alter:LO:0:1 stores\n"
    "                   the first channel lock-out the other way round.\n"
    "  --dump-on-exit   print the scanner's memory as text on standard output when stopped\n"
    "  --log            print every command and its reply on standard error\n"
    "\n"
    "Sending SIGUSR1 (kill -USR1 PID) prints the memory as text on standard output at any time.\n";

volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gDump = 0;
qv::sim::PtyServer* gServer = nullptr;

void onStop(int) {
    gStop = 1;
    if (gServer) gServer->stop();
}
void onDump(int) {
    gDump = 1;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "quorvane-scanner-sim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

bool toInt(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 10'000'000) return false;
    *value = int(v);
    return true;
}

void dump(const qv::sim::ScannerSimulator& scanner) {
    const QByteArray text = qv::sim::dumpText(scanner.state()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int model = -1, baud = 0, latency = 5;
    QString name, link;
    bool dumpOnExit = false, log = false;
    QList<qv::sim::Fault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)option;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--model") {
            const char* v = value("--model");
            if (!v || !qv::sim::parseSimulatorModel(QString::fromLocal8Bit(v), &model, &name))
                return usageError("--model needs 0..4 or a model name");
        } else if (arg == "--baud") {
            const char* v = value("--baud");
            if (!v || !toInt(v, &baud) || baud == 0) return usageError("--baud needs a positive number");
        } else if (arg == "--latency") {
            const char* v = value("--latency");
            if (!v || !toInt(v, &latency)) return usageError("--latency needs milliseconds");
        } else if (arg == "--link") {
            const char* v = value("--link");
            if (!v) return usageError("--link needs a path");
            link = QString::fromLocal8Bit(v);
        } else if (arg == "--fault") {
            const char* v = value("--fault");
            qv::sim::Fault fault;
            if (!v || !qv::sim::parseFault(QString::fromLocal8Bit(v), &fault))
                return usageError("--fault needs KIND[:PREFIX[:SKIP[:COUNT]]]");
            faults << fault;
        } else if (arg == "--dump-on-exit") {
            dumpOnExit = true;
        } else if (arg == "--log") {
            log = true;
        } else {
            return usageError("unknown argument " + arg);
        }
    }
    if (model < 0) return usageError("--model is required");

    qv::sim::ScannerSimulator scanner(model, name);
    qv::sim::SerialLine line(scanner);
    line.setBitsPerSecond(baud > 0 ? baud : qv::sim::describedScanner(model)->defaultSpeed);
    line.setLatencyMs(latency);
    for (const auto& f : faults)
        line.addFault(f);
    if (log)
        line.onCommand = [](const QByteArray& command, const QByteArray& reply) {
            std::fprintf(stderr, "> %s\n< %s\n", command.constData(), reply.constData());
        };

    qv::sim::PtyServer server(line);
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "quorvane-scanner-sim: cannot create a pseudo-terminal: %s\n",
                     qPrintable(error));
        return 1;
    }
    if (!link.isEmpty()) {
        QFile::remove(link);
        if (::symlink(server.devicePath().toLocal8Bit().constData(), link.toLocal8Bit().constData()) != 0) {
            std::fprintf(stderr, "quorvane-scanner-sim: cannot link %s: %s\n", qPrintable(link),
                         std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(server.devicePath()));
    std::fflush(stdout);

    gServer = &server;
    struct sigaction stopAction {
    }, dumpAction{};
    stopAction.sa_handler = onStop;
    dumpAction.sa_handler = onDump;
    ::sigaction(SIGINT, &stopAction, nullptr);
    ::sigaction(SIGTERM, &stopAction, nullptr);
    ::sigaction(SIGUSR1, &dumpAction, nullptr);

    server.serve([&] {
        if (gDump) {
            gDump = 0;
            dump(scanner);
        }
        return !gStop;
    });
    gServer = nullptr;
    if (!link.isEmpty()) QFile::remove(link);
    if (dumpOnExit) dump(scanner);
    return 0;
}
