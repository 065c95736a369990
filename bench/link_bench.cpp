// How long writing and reading N conventional channels takes through the scanner link, Qt's serial
// port and the simulator on a pseudo-terminal, in both timings, against the floor the line allows:
// every byte both ways at the line speed plus the scanner's latency once per command.
//
//   link_bench [--channels N] [--baud B] [--latency MS[,MS...]] [--timings standard,fast]
//
// The write is the channel upload's eleven commands per channel on a BC780XLT; the read is the
// channel download's reads with every option on. Prints one table row per latency, direction and
// timing. The standard timing of 500 channels takes about ten minutes per row.
#include "core/quiet_prompter.h"
#include "scanner/command_text.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "sim/pty_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace qv;

namespace {

// Counts what goes over the line: bytes both ways and command lines.
class CountingTransport final : public scanner::SerialTransport {
  public:
    explicit CountingTransport(scanner::SerialTransport& inner) : inner_(inner) {}
    qint64 bytesOut = 0, bytesIn = 0, commands = 0;

    bool open(const QString& name, int bps) override { return inner_.open(name, bps); }
    scanner::OpenFailure lastOpenFailure() const override { return inner_.lastOpenFailure(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool setQueueSizes(int i, int o) override { return inner_.setQueueSizes(i, o); }
    bool isModem() const override { return inner_.isModem(); }
    void write(const QByteArray& bytes) override {
        bytesOut += bytes.size();
        commands += bytes.count('\r');
        inner_.write(bytes);
    }
    QByteArray read(int n, int timeoutMs) override { return counted(inner_.read(n, timeoutMs)); }
    QByteArray readAvailable(int n, int timeoutMs) override {
        return counted(inner_.readAvailable(n, timeoutMs));
    }
    void clearInput() override { inner_.clearInput(); }
    void abort() override { inner_.abort(); }
    void close() override { inner_.close(); }
    void reset() { bytesOut = bytesIn = commands = 0; }

  private:
    QByteArray counted(const QByteArray& bytes) {
        bytesIn += bytes.size();
        return bytes;
    }
    scanner::SerialTransport& inner_;
};

void writeChannels(scanner::ScannerLink& link, int channels) {
    link.SetQuSwitch(false);
    link.SetIdSwitch(false);
    link.EnterManualMode();
    for (int n = 1; n <= channels; ++n) {
        const QString f = scanner::frequencyText(851.0 + 0.0125 * n);
        link.ProgramChannelFrequency(n, f, false);
        link.SetStepSize("0.0125");
        link.ProgramChannelFrequency(n, f, false);
        link.SetReceiveMode("NFM");
        link.SetChannelDelay(true, 2);
        link.SetTone(n % 100, false);
        link.SetChannelAlphaTag(n, QStringLiteral("CHANNEL %1").arg(n));
        link.SetChannelLockout(false);
        link.SetTapeSwitch(false);
        link.SetChannelBeepAlert(n, false);
        link.SetAttenuator(false);
    }
}

// Returns how many channels came back with the frequency written.
int readChannels(scanner::ScannerLink& link, int channels) {
    link.SetQuSwitch(false);
    link.SetIdSwitch(false);
    link.DrainReply(256);
    const int bankSize = link.traits().bankSize;
    int good = 0;
    for (int n = 1; n <= channels; ++n) {
        if ((n - 1) % bankSize == 0) {
            const QChar bank = QLatin1Char(char('A' + std::min((n - 1) / bankSize, 9)));
            link.ReadBankAlphaTag(bank);
            link.ReadBankPriorityChannel(bank);
        }
        const scanner::ChannelReading ch = link.ReadChannel(n);
        if (ch.frequency.isEmpty()) continue;
        if (ch.frequency == scanner::frequencyText(851.0 + 0.0125 * n).trimmed().left(8)) ++good;
        link.ReadChannelAlphaTag(n);
        link.ReadReceiveMode();
        link.ReadDelay();
        link.ReadStepSize();
        link.ReadTone();
        link.ReadChannelBeepAlert(n);
    }
    return good;
}

struct Row {
    double seconds = 0, floor = 0;
    int good = 0;
};

Row measure(bool write, scanner::LinkTiming timing, const QString& device, int baud, int latencyMs,
            int channels) {
    scanner::QtSerialTransport port;
    CountingTransport counting(port);
    core::QuietPrompter prompter;
    scanner::ScannerLink link(counting, prompter);
    link.setModel(scanner::BC780XLT);
    link.setPortName(device);
    link.setSpeed(baud);
    link.setTiming(timing);
    link.OpenScannerPort();
    Row row;
    if (!link.isOpen()) return row;
    counting.reset();
    QElapsedTimer timer;
    timer.start();
    if (write)
        writeChannels(link, channels);
    else
        row.good = readChannels(link, channels);
    row.seconds = double(timer.elapsed()) / 1000;
    row.floor = double(counting.bytesOut + counting.bytesIn) * 10 / baud +
                double(latencyMs) * double(counting.commands) / 1000;
    link.CloseScannerPort();
    return row;
}

int usage() {
    std::fprintf(stderr, "usage: link_bench [--channels N] [--baud B] [--latency MS[,MS...]] "
                         "[--timings standard,fast]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int channels = 500, baud = 19200;
    QList<int> latencies{0, 20};
    QStringList timings{"standard", "fast"};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return usage();
        if (!std::strcmp(arg, "--channels"))
            channels = std::atoi(value);
        else if (!std::strcmp(arg, "--baud"))
            baud = std::atoi(value);
        else if (!std::strcmp(arg, "--latency")) {
            latencies.clear();
            for (const QString& ms : QString::fromLatin1(value).split(QLatin1Char(',')))
                latencies << ms.toInt();
        } else if (!std::strcmp(arg, "--timings"))
            timings = QString::fromLatin1(value).split(QLatin1Char(','));
        else
            return usage();
        ++i;
    }
    if (channels <= 0 || baud <= 0) return usage();

    std::printf("%d channels, BC780XLT, %d baud, Qt serial port to the simulator on a pseudo-terminal\n",
                channels, baud);
    std::printf("%-8s %-6s %9s %11s %9s %11s %8s\n", "latency", "job", "floor s", "standard s", "fast s",
                "fast/floor", "read ok");
    for (const int latency : latencies) {
        sim::ScannerSimulator scanner(scanner::BC780XLT);
        sim::SerialLine line(scanner);
        line.setBitsPerSecond(baud);
        line.setLatencyMs(latency);
        sim::PtyServer server(line);
        QString error;
        if (!server.open(&error)) {
            std::fprintf(stderr, "cannot serve the simulator: %s\n", qPrintable(error));
            return 1;
        }
        std::thread serving([&server] { server.serve(); });
        for (const bool write : {true, false}) {
            Row standard, fast;
            if (timings.contains("standard"))
                standard = measure(write, scanner::LinkTiming::Standard, server.devicePath(), baud, latency,
                                   channels);
            if (timings.contains("fast"))
                fast =
                    measure(write, scanner::LinkTiming::Fast, server.devicePath(), baud, latency, channels);
            const double floor = fast.floor > 0 ? fast.floor : standard.floor;
            std::printf("%-8s %-6s %9.1f %11.1f %9.1f %11.2f %8s\n",
                        qPrintable(QStringLiteral("%1 ms").arg(latency)), write ? "write" : "read", floor,
                        standard.seconds, fast.seconds, floor > 0 ? fast.seconds / floor : 0.0,
                        write ? ""
                              : qPrintable(QStringLiteral("%1").arg(std::max(standard.good, fast.good))));
            std::fflush(stdout);
        }
        server.stop();
        serving.join();
    }
    return 0;
}
