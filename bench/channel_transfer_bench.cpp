// Upload and download of N conventional channels (default 500) through the Channel Manager's flows,
// ScannerLink and Qt's serial port to the simulator on a pseudo-terminal at 19200 baud: wall time,
// and how much of it the link spends in reads that ran to their time-out (the waiting).
//   channel_transfer_bench [CHANNELS] [LATENCY_MS] [fast|standard]   (default 500 5 fast)
#include "channels/bank_file.h"
#include "channels/channel_download.h"
#include "channels/channel_rules.h"
#include "channels/channel_upload.h"
#include "core/quiet_prompter.h"
#include "core/settings_store.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "sim/pty_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kBitsPerSecond = 19200;

// Times every read of the transport under it; a read that returns less than it asked for ran to
// its time-out.
class TimingTransport final : public qv::scanner::SerialTransport {
  public:
    explicit TimingTransport(SerialTransport& inner) : inner_(inner) { clock_.start(); }
    qint64 waitingMs = 0, bytes = 0;
    int timedOut = 0, reads = 0;
    bool open(const QString& n, int b) override { return inner_.open(n, b); }
    qv::scanner::OpenFailure lastOpenFailure() const override { return inner_.lastOpenFailure(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool setQueueSizes(int i, int o) override { return inner_.setQueueSizes(i, o); }
    bool isModem() const override { return inner_.isModem(); }
    void write(const QByteArray& b) override {
        bytes += b.size();
        inner_.write(b);
    }
    QByteArray read(int n, int timeoutMs) override {
        const qint64 start = clock_.elapsed();
        QByteArray b = inner_.read(n, timeoutMs);
        ++reads;
        bytes += b.size();
        if (b.size() < n) {
            ++timedOut;
            waitingMs += clock_.elapsed() - start;
        }
        return b;
    }
    // The reply-driven timing reads what has come; a read that brings nothing ran to its time-out.
    QByteArray readAvailable(int maxBytes, int timeoutMs) override {
        const qint64 start = clock_.elapsed();
        QByteArray b = inner_.readAvailable(maxBytes, timeoutMs);
        ++reads;
        bytes += b.size();
        if (b.isEmpty()) {
            ++timedOut;
            waitingMs += clock_.elapsed() - start;
        }
        return b;
    }
    void clearInput() override { inner_.clearInput(); }
    void abort() override { inner_.abort(); }
    void close() override { inner_.close(); }
    void reset() { waitingMs = bytes = timedOut = reads = 0; }

  private:
    SerialTransport& inner_;
    QElapsedTimer clock_;
};

void report(const char* what, int channels, qint64 ms, const TimingTransport& t) {
    std::printf("%-9s %4d channels: %8.1f s wall, %8.1f s waiting in %d of %d reads (%.0f%%); "
                "%lld bytes = %.1f s on the line\n",
                what, channels, ms / 1000.0, t.waitingMs / 1000.0, t.timedOut, t.reads,
                ms ? 100.0 * double(t.waitingMs) / double(ms) : 0.0, (long long)t.bytes,
                double(t.bytes) * 10 / kBitsPerSecond);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int channels = argc > 1 ? std::atoi(argv[1]) : 500;
    const int latency = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool standard = argc > 3 && std::string(argv[3]) == "standard";
    qv::sim::ScannerSimulator scanner(qv::scanner::BC780XLT);
    qv::sim::SerialLine line(scanner);
    line.setBitsPerSecond(kBitsPerSecond);
    line.setLatencyMs(latency);
    qv::sim::PtyServer server(line);
    if (!server.open()) return 1;
    std::thread serving([&] { server.serve(); });

    QTemporaryDir dir;
    qv::core::SettingsStore settings(dir.filePath("s.ini"));
    qv::core::QuietPrompter prompter;
    qv::channels::BankFile file(settings, prompter);
    file.newFile(dir.filePath("CHFILE1.DBF"));
    auto& t = file.table();
    for (int n = 1; n <= channels; ++n) {
        t.Append();
        t.setInteger("Channel", n);
        t.setString("Mode", "NFM");
        t.setFloat("Frequency", 851.0 + 0.0125 * n);
        t.setString("Tone", n % 2 ? "-100.0" : "23.0");
        t.setString("AlphaTag", "CHANNEL " + std::to_string(n));
        t.setBool("Delay", true);
        t.setInteger("DelayAmt", 2);
        t.setString("StepSize", ".0125");
        t.Post();
    }

    qv::scanner::QtSerialTransport port;
    TimingTransport timing(port);
    qv::scanner::ScannerLink link(timing, prompter);
    link.setModel(qv::scanner::BC780XLT);
    link.setPortName(server.devicePath());
    link.setSpeed(kBitsPerSecond);
    link.setTiming(standard ? qv::scanner::LinkTiming::Standard : qv::scanner::LinkTiming::Fast);
    link.OpenScannerPort();
    std::printf("%s timing, simulator latency %d ms\n", standard ? "standard" : "fast", latency);
    if (!link.isOpen()) return 1;

    timing.reset();
    QElapsedTimer clock;
    clock.start();
    qv::channels::ChannelUpload upload(link, t, prompter);
    const auto up = upload.run({.start = 1, .stop = channels});
    report("upload", up.written, clock.elapsed(), timing);

    file.newFile(dir.filePath("CHFILE2.DBF"));
    qv::channels::ChannelRules rules(settings);
    rules.attach(file.table());
    rules.packAfterDelete = [&file] { file.pack(); };
    timing.reset();
    clock.restart();
    qv::channels::ChannelDownload download(link, file.table(), rules, prompter);
    const auto down = download.run({.start = 1, .stop = channels});
    report("download", down.added + down.updated, clock.elapsed(), timing);

    link.CloseScannerPort();
    server.stop();
    serving.join();
    return 0;
}
