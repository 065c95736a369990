// The two timings of the link: the same bytes on the line, replies attributed to their commands,
// refusals counted, and drains that leave nothing behind.
#include "qstring_printer.h"

#include "core/scripted_prompter.h"
#include "scanner/command_text.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::scanner {
namespace {

// Passes everything through and keeps every byte written.
class RecordingTransport final : public SerialTransport {
  public:
    explicit RecordingTransport(SerialTransport& inner) : inner_(inner) {}
    QByteArray written;

    bool open(const QString& name, int bps) override { return inner_.open(name, bps); }
    OpenFailure lastOpenFailure() const override { return inner_.lastOpenFailure(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool setQueueSizes(int i, int o) override { return inner_.setQueueSizes(i, o); }
    bool isModem() const override { return inner_.isModem(); }
    void write(const QByteArray& bytes) override {
        written += bytes;
        inner_.write(bytes);
    }
    QByteArray read(int n, int timeoutMs) override { return inner_.read(n, timeoutMs); }
    QByteArray readAvailable(int n, int timeoutMs) override { return inner_.readAvailable(n, timeoutMs); }
    void clearInput() override { inner_.clearInput(); }
    void abort() override { inner_.abort(); }
    void close() override { inner_.close(); }

  private:
    SerialTransport& inner_;
};

struct Session {
    QByteArray written;
    QString memory;    // the simulator's memory afterwards
    qint64 elapsedMs;  // virtual time
    QStringList reads; // what the read operations returned
};

Session runSession(int model, const QString& name, LinkTiming timing,
                   const std::function<void(ScannerLink&, QStringList&)>& steps) {
    sim::InProcessScanner sim(model, name);
    RecordingTransport recorder(sim.transport);
    core::ScriptedPrompter prompter;
    ScannerLink link(recorder, prompter, nullptr, &sim.clock);
    link.setModel(model);
    link.setSpeed(sim.line.bitsPerSecond());
    link.setTiming(timing);
    link.OpenScannerPort();
    Session s;
    const qint64 start = sim.clock.nowMs();
    steps(link, s.reads);
    s.elapsedMs = sim.clock.nowMs() - start;
    link.CloseScannerPort();
    s.written = recorder.written;
    s.memory = sim::dumpText(sim.scanner.state());
    return s;
}

// The channel upload's eleven commands per channel.
void uploadChannels(ScannerLink& link, QStringList&) {
    link.SetQuSwitch(false);
    link.SetIdSwitch(false);
    link.EnterManualMode();
    for (int n = 1; n <= 50; ++n) {
        const QString f = frequencyText(851.0 + 0.0125 * n);
        link.ProgramChannelFrequency(n, f, n % 2 == 0);
        link.SetStepSize("0.0125");
        link.ProgramChannelFrequency(n, f, n % 2 == 0);
        link.SetReceiveMode("NFM");
        link.SetChannelDelay(n % 3 == 0, 2);
        link.SetTone(n % 50, n % 7 == 0);
        link.SetChannelAlphaTag(n, QStringLiteral("CHANNEL %1").arg(n));
        link.SetChannelLockout(n % 5 == 0);
        link.SetTapeSwitch(false);
        link.SetChannelBeepAlert(n, n % 4 == 0);
        link.SetAttenuator(false);
    }
}

// A trunked upload and download into bank C, with the waits, keypad entries and drains they use.
void trunkedSequence(ScannerLink& link, QStringList& reads) {
    const QChar bank = QLatin1Char('C'), digit = QLatin1Char('3');
    link.SetQuSwitch(false);
    link.SetIdSwitch(false);
    link.EnterManualMode();
    link.SetQuSwitch(false);
    link.DrainReply(255);
    link.ClearTrunkLockouts(digit);
    link.ProgramTrunkSystem(
        {.bankNumber = 3, .type = 1, .fleetMap = true, .blocks = {3, 3, 4, 4, 0, 0, 12, 12}});
    for (int n = 101; n <= 104; ++n) {
        link.ProgramChannelFrequency(n, frequencyText(851.0125 + 0.025 * (n - 101)), true);
        link.SetChannelAlphaTag(n, "COUNTY");
    }
    link.EnterManualMode();
    if (link.traits().trunkUpload.keyBeforeWait >= 0)
        link.PressKey(link.traits().trunkUpload.keyBeforeWait);
    else
        link.PressKey(13);
    const bool tracking = link.WaitForTrunkMode(bank);
    reads << (tracking ? "tracking" : "not tracking");
    for (QChar list : {QLatin1Char('A'), QLatin1Char('B')}) {
        link.DrainReply(256);
        link.SetScanListAlphaTag(bank, list, " ");
        for (int slot = 1; slot <= 10; ++slot)
            link.ClearTalkgroupSlot(bank, list, slot, tracking);
    }
    if (link.traits().trunkUpload.keyOneAroundScanLists) link.PressKey(1);
    link.WaitForTrunkModeShort();
    link.DrainReply(256);
    link.SetScanListAlphaTag(bank, QLatin1Char('A'), "FIRE");
    link.WriteTalkgroupId(bank, QLatin1Char('A'), 1, "012345", tracking);
    link.SetIdAlphaTag(bank, QLatin1Char('A'), 1, "DISPATCH");
    link.SetPriorityId(QLatin1Char('A'), 1);
    link.SetIdBeepAlert(bank, QLatin1Char('A'), 1, true);
    link.SetIdLockout("02-051", true);
    link.SetEnabledScanLists("12");
    // Read it back.
    link.SelectBankShort(bank);
    link.DrainReply(100);
    reads << link.ReadChannel(102).frequency << link.ReadChannelAlphaTag(102);
    reads << QString::number(link.ReadTrunkType(bank).type);
    link.WaitForTrunkMode(bank);
    reads << link.ReadScanListAlphaTag(bank, QLatin1Char('A'))
          << QString::number(link.ReadPriorityId(QLatin1Char('A')));
    link.DrainReply(50);
    reads << link.ReadTalkgroupSlot(bank, QLatin1Char('A'), 1, tracking)
          << link.ReadIdAlphaTag(bank, QLatin1Char('A'), 1)
          << QString::number(link.ReadIdBeepAlert(bank, QLatin1Char('A'), 1));
}

// A wait polls "MD" until the scanner reports the mode it waits for; how often is a matter of time.
QByteArray withRepeatedPollsAsOne(QByteArray bytes) {
    while (bytes.contains("MD\rMD\r"))
        bytes.replace("MD\rMD\r", "MD\r");
    return bytes;
}

TEST(LinkTiming, BothTimingsPutTheSameBytesOnTheLine) {
    struct Case {
        const char* what;
        int model;
        const char* name;
        std::function<void(ScannerLink&, QStringList&)> steps;
        bool exact;
    };
    // On the BC250 family the short trunk wait follows a command whose reply nobody read: the standard
    // timing's first poll takes that reply for its own and polls once more; the fast one reads its own.
    const Case cases[] = {
        {"50-channel upload", BC780XLT, "BC780XLT", uploadChannels, true},
        {"50-channel upload", BC250Family, "BC785D", uploadChannels, true},
        {"trunked upload and download", BC780XLT, "BC780XLT", trunkedSequence, true},
        {"trunked upload and download", BC250Family, "BC796D", trunkedSequence, false},
    };
    for (const Case& c : cases) {
        const Session standard = runSession(c.model, c.name, LinkTiming::Standard, c.steps);
        const Session fast = runSession(c.model, c.name, LinkTiming::Fast, c.steps);
        if (c.exact)
            EXPECT_EQ(fast.written, standard.written) << c.what << " " << c.name;
        else
            EXPECT_EQ(withRepeatedPollsAsOne(fast.written), withRepeatedPollsAsOne(standard.written))
                << c.what << " " << c.name;
        EXPECT_EQ(fast.memory, standard.memory) << c.what << " " << c.name;
        EXPECT_EQ(fast.reads, standard.reads) << c.what << " " << c.name;
        EXPECT_LT(fast.elapsedMs * 3, standard.elapsedMs) << c.what << " " << c.name;
    }
    // The sequence did what it says: the reads came back with what was written.
    const Session s = runSession(BC780XLT, "BC780XLT", LinkTiming::Fast, trunkedSequence);
    EXPECT_EQ(s.reads,
              (QStringList{"tracking", "851.0375", "COUNTY", "1", "FIRE", "1", "12345", "DISPATCH", "1"}));
}

class FastLink : public ::testing::Test {
  protected:
    FastLink() {
        link.setModel(BC780XLT);
        link.setSpeed(sim.line.bitsPerSecond());
        link.OpenScannerPort();
    }
    sim::InProcessScanner sim{BC780XLT};
    core::ScriptedPrompter prompter;
    ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
};

TEST_F(FastLink, RefusedCommandsAreSeenAtOnceAndCounted) {
    EXPECT_EQ(link.timing(), LinkTiming::Fast);
    EXPECT_EQ(link.refusedCount(), 0);
    link.ProgramChannelFrequency(12, frequencyText(851.0125), false);
    EXPECT_EQ(link.refusedCount(), 0);
    // Channel 999 does not exist on a BC780XLT, and "XX" is no command at all.
    const qint64 before = sim.clock.nowMs();
    link.ProgramChannelFrequency(999, frequencyText(851.0125), false);
    EXPECT_LT(sim.clock.nowMs() - before, 50) << "an NG must not wait for the time-out";
    EXPECT_EQ(link.refusedCount(), 1);
    EXPECT_EQ(link.lastRefusedCommand(), "PM999 08510125");
    link.SendCommand("XX"); // no read: the refusal is counted when its reply is taken
    link.SetAttenuator(true);
    EXPECT_EQ(link.refusedCount(), 2);
    EXPECT_EQ(link.lastRefusedCommand(), "XX");
}

TEST_F(FastLink, ADrainAfterAReplyOfSeveralLinesLeavesNothingForTheNextRead) {
    sim.scanner.state().channels[1].delayAmount = 4;
    sim.scanner.state().channels[1].delay = true;
    sim.scanner.scriptReplies("MD", {"MD02\rMD02\rMD02"});
    link.ReadChannel(1);
    link.SendCommand("MD");
    link.DrainReply(50);
    EXPECT_EQ(link.ReadDelay(), 4);
    EXPECT_EQ(link.ReadReceiveMode(), "FM");
}

} // namespace
} // namespace qv::scanner
