// How long the Channel Manager's upload of 500 conventional channels takes with the protocol's read
// time-outs, and how much of that is waiting: the simulator on a pseudo-terminal at 19200 baud, the
// link over Qt's serial port, eleven commands per channel in the upload's order. A measurement, not
// a test; it runs for minutes, so it is disabled. Run it with
//   tests/scanner_tests --gtest_also_run_disabled_tests --gtest_filter='*ChannelUpload*'
#include "pty_support.h"
#include "qt_application.h"

#include "core/scripted_prompter.h"
#include "scanner/command_text.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>

namespace qv::scanner {
namespace {

constexpr int kChannels = 500;
constexpr int kBitsPerSecond = 19200;

// Times every read and write of the transport under it. A read that returns fewer bytes than it
// asked for ran to its time-out: that is the waiting.
class TimingTransport final : public SerialTransport {
  public:
    explicit TimingTransport(SerialTransport& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    qint64 waitingMs = 0, answeredMs = 0, writingMs = 0;
    int timedOutReads = 0, answeredReads = 0;
    qint64 bytesIn = 0, bytesOut = 0;

    bool open(const QString& name, int bps) override { return inner_.open(name, bps); }
    OpenFailure lastOpenFailure() const override { return inner_.lastOpenFailure(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool setQueueSizes(int i, int o) override { return inner_.setQueueSizes(i, o); }
    bool isModem() const override { return inner_.isModem(); }
    void write(const QByteArray& bytes) override {
        const qint64 start = clock_.nowMs();
        inner_.write(bytes);
        writingMs += clock_.nowMs() - start;
        bytesOut += bytes.size();
    }
    QByteArray read(int n, int timeoutMs) override {
        const qint64 start = clock_.nowMs();
        const QByteArray bytes = inner_.read(n, timeoutMs);
        const qint64 ms = clock_.nowMs() - start;
        if (bytes.size() < n)
            waitingMs += ms, ++timedOutReads;
        else
            answeredMs += ms, ++answeredReads;
        bytesIn += bytes.size();
        return bytes;
    }
    QByteArray readAvailable(int maxBytes, int timeoutMs) override {
        const QByteArray bytes = inner_.readAvailable(maxBytes, timeoutMs);
        bytesIn += bytes.size();
        return bytes;
    }
    void clearInput() override { inner_.clearInput(); }
    void abort() override { inner_.abort(); }
    void close() override { inner_.close(); }

  private:
    SerialTransport& inner_;
    Clock& clock_;
};

// The Channel Manager's channel steps on a BC780XLT: frequency, step, frequency again, mode, delay,
// tone, tag, lock-out, tape, beep alert, attenuator.
void uploadChannels(ScannerLink& link) {
    link.SetQuSwitch(false);
    link.SetIdSwitch(false);
    link.EnterManualMode();
    for (int n = 1; n <= kChannels; ++n) {
        const QString f = frequencyText(851.0 + 0.0125 * n);
        link.ProgramChannelFrequency(n, f, false);
        link.SetStepSize("0.0125");
        link.ProgramChannelFrequency(n, f, false);
        link.SetReceiveMode("NFM");
        link.SetDelay(true, 2);
        link.SetTone(0, false);
        link.SetChannelAlphaTag(n, QStringLiteral("CHANNEL %1").arg(n));
        link.SetChannelLockout(false);
        link.SetTapeSwitch(false);
        link.SetChannelBeepAlert(n, false);
        link.SetAttenuator(false);
    }
}

void report(const char* where, qint64 totalMs, const TimingTransport& t) {
    const double wireMs = double(t.bytesIn + t.bytesOut) * 10 * 1000 / kBitsPerSecond;
    std::printf("\n%s: %d channels in %.1f s (%.0f ms per channel)\n", where, kChannels, totalMs / 1000.0,
                double(totalMs) / kChannels);
    std::printf("  waiting in %d reads that ran to their time-out: %.1f s (%.1f%%)\n", t.timedOutReads,
                t.waitingMs / 1000.0, 100.0 * double(t.waitingMs) / double(totalMs));
    std::printf("  %d reads answered in full: %.1f s; writing: %.1f s\n", t.answeredReads,
                t.answeredMs / 1000.0, t.writingMs / 1000.0);
    std::printf("  bytes on the line: %lld out, %lld in = %.1f s at %d baud\n", (long long)t.bytesOut,
                (long long)t.bytesIn, wireMs / 1000.0, kBitsPerSecond);
}

TEST(Measure, DISABLED_ChannelUpload500OverAPseudoTerminal) {
    test::ensureQtApplication();
    test::ServedScanner served(BC780XLT, {}, 5);
    served.line.setBitsPerSecond(kBitsPerSecond);
    ASSERT_TRUE(served.start());
    SteadyClock clock;
    QtSerialTransport port;
    TimingTransport timing(port, clock);
    core::ScriptedPrompter prompter;
    ScannerLink link(timing, prompter);
    link.setModel(BC780XLT);
    link.setPortName(served.device());
    link.setSpeed(kBitsPerSecond);
    link.OpenScannerPort();
    ASSERT_TRUE(link.isOpen());
    const qint64 start = clock.nowMs();
    uploadChannels(link);
    report("pseudo-terminal, real time", clock.nowMs() - start, timing);
    link.CloseScannerPort();
    served.stop();
    EXPECT_EQ(served.scanner.state().channels[kChannels].tag, QStringLiteral("CHANNEL %1").arg(kChannels));
    EXPECT_EQ(served.scanner.state().channels[kChannels].frequency,
              qint64((851.0 + 0.0125 * kChannels) * 10000));
}

TEST(Measure, DISABLED_ChannelUpload500InProcess) {
    sim::InProcessScanner sim(BC780XLT);
    sim.line.setBitsPerSecond(kBitsPerSecond);
    TimingTransport timing(sim.transport, sim.clock);
    core::ScriptedPrompter prompter;
    ScannerLink link(timing, prompter, nullptr, &sim.clock);
    link.setModel(BC780XLT);
    link.setSpeed(kBitsPerSecond);
    link.OpenScannerPort();
    const qint64 start = sim.clock.nowMs();
    uploadChannels(link);
    report("in-process simulator, virtual time", sim.clock.nowMs() - start, timing);
    EXPECT_EQ(sim.scanner.state().channels[kChannels].tag, QStringLiteral("CHANNEL %1").arg(kChannels));
}

} // namespace
} // namespace qv::scanner
