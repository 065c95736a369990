// Silent, noisy, truncating, late and vanishing scanners: the link never hangs past its time-outs,
// never crashes, and its reads give their "nothing read" values.
#include "pty_support.h"
#include "qstring_printer.h"
#include "qt_application.h"

#include "core/scripted_prompter.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

namespace qv::scanner {
namespace {

// Everything the read operations return, so one comparison covers them all.
struct Readings {
    QString frequency;
    bool anyFlag = true;
    int channelTone = 99;
    QString mode, step, channelTag, bankTag, idTag, idChannel, talkgroup, lower;
    int delay = 0, tone = 99, bankPriority = 99, trunkType = 99, priorityId = 99;
    bool channelBeep = true, idBeep = true;

    bool operator==(const Readings&) const = default;
};

void PrintTo(const Readings& r, std::ostream* os) {
    *os << "frequency=" << r.frequency.toStdString() << " flags=" << r.anyFlag
        << " channelTone=" << r.channelTone << " mode=" << r.mode.toStdString()
        << " step=" << r.step.toStdString() << " channelTag=" << r.channelTag.toStdString()
        << " bankTag=" << r.bankTag.toStdString() << " idTag=" << r.idTag.toStdString()
        << " idChannel=" << r.idChannel.toStdString() << " talkgroup=" << r.talkgroup.toStdString()
        << " lower=" << r.lower.toStdString() << " delay=" << r.delay << " tone=" << r.tone
        << " bankPriority=" << r.bankPriority << " trunkType=" << r.trunkType
        << " priorityId=" << r.priorityId << " channelBeep=" << r.channelBeep << " idBeep=" << r.idBeep;
}

Readings readEverything(ScannerLink& l) {
    Readings r;
    const ChannelReading ch = l.ReadChannel(1);
    r.frequency = ch.frequency;
    r.anyFlag = ch.trunk || ch.delay || ch.lockout || ch.attenuator || ch.record;
    r.channelTone = ch.tone;
    r.mode = l.ReadReceiveMode();
    r.delay = l.ReadDelay();
    r.step = l.ReadStepSize();
    r.tone = l.ReadTone();
    r.channelBeep = l.ReadChannelBeepAlert(1);
    r.bankPriority = l.ReadBankPriorityChannel(QLatin1Char('A'));
    r.channelTag = l.ReadChannelAlphaTag(1);
    r.bankTag = l.ReadBankAlphaTag(QLatin1Char('A'));
    r.idTag = l.ReadIdAlphaTag(QLatin1Char('A'), QLatin1Char('A'), 1);
    r.trunkType = l.ReadTrunkType(QLatin1Char('A')).type;
    r.lower = l.ReadSearchRange(QLatin1Char('A')).lower;
    r.idChannel = l.ReadIdChannel(QLatin1Char('A'), 1);
    r.talkgroup = l.ReadTalkgroupId(QLatin1Char('A'), QLatin1Char('A'), 1);
    r.priorityId = l.ReadPriorityId(QLatin1Char('A'));
    r.idBeep = l.ReadIdBeepAlert(QLatin1Char('A'), QLatin1Char('A'), 1);
    return r;
}

Readings nothingRead() {
    Readings r;
    r.anyFlag = false;
    r.channelTone = -1;
    r.delay = 2;
    r.step = "0.0";
    r.tone = -1;
    r.channelBeep = r.idBeep = false;
    r.bankPriority = r.priorityId = -1;
    r.trunkType = 0;
    return r;
}

// A simulated scanner with one fault, and a link to it in the given timing.
struct FaultyScanner {
    FaultyScanner(const sim::Fault& fault, LinkTiming timing) {
        sim.line.addFault(fault);
        link.setModel(BC780XLT);
        link.setTiming(timing);
        link.setSpeed(sim.line.bitsPerSecond());
        link.OpenScannerPort();
    }
    sim::InProcessScanner sim{BC780XLT};
    core::ScriptedPrompter prompter;
    ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
};

constexpr LinkTiming kTimings[] = {LinkTiming::Standard, LinkTiming::Fast};

class HostilePort : public ::testing::Test {
  protected:
    void start(const sim::Fault& fault) {
        sim.line.addFault(fault);
        link.setModel(BC780XLT);
        link.setSpeed(sim.line.bitsPerSecond());
        link.OpenScannerPort();
    }
    sim::InProcessScanner sim{BC780XLT};
    core::ScriptedPrompter prompter;
    ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
};

TEST(HostileScanner, ASilentScannerGivesNothingReadAfterEachTimeOut) {
    // The sum of the read time-outs, 50 ms + 5 ms per byte: MA twice, RM, DL, ST, CS, BA C, PC, TA C, TA B,
    // TA I, the drain and TB, CB LL LU RM ST, IC, TG, PI, BA I.
    const qint64 timeOuts = 2 * 225 + 90 + 90 + 110 + 95 + 110 + 100 + 300 + 250 + 200 + 2 * 150 +
                            (75 + 125 + 125 + 90 + 110) + 200 + 150 + 125 + 115;
    for (const LinkTiming timing : kTimings) {
        FaultyScanner s({sim::Fault::Kind::NoReply, {}}, timing);
        EXPECT_EQ(s.link.scannerModelName(), "");
        const qint64 before = s.sim.clock.nowMs();
        EXPECT_EQ(readEverything(s.link), nothingRead());
        // The time-outs are limits in the fast timing, and the whole cost in the standard one.
        if (timing == LinkTiming::Standard)
            EXPECT_EQ(s.sim.clock.nowMs() - before, timeOuts);
        else
            EXPECT_LE(s.sim.clock.nowMs() - before, timeOuts);
    }
}

TEST(HostileScanner, TruncatedAndGarbledRepliesAreNotMistakenForData) {
    for (const LinkTiming timing : kTimings)
        for (const auto kind : {sim::Fault::Kind::Truncated, sim::Fault::Kind::Garbled}) {
            FaultyScanner s({kind, {}}, timing);
            s.sim.scanner.state().channels[1] = {8510125, true, "NFM", true, 4,    12,   true,
                                                 "12.5K", true, true,  true, true, "TAG"};
            Readings expected = nothingRead();
            // In the standard timing "CS" cut short still is a tone reply, one without a number: tone 0,
            // as the rule says. The fast timing takes no unfinished line for a reply.
            if (kind == sim::Fault::Kind::Truncated && timing == LinkTiming::Standard) expected.tone = 0;
            EXPECT_EQ(readEverything(s.link), expected) << int(kind) << " " << int(timing);
            EXPECT_TRUE(s.link.isOpen());
        }
}

TEST(HostileScanner, ALateReplyIsMissedAndTheLinkGoesOn) {
    for (const LinkTiming timing : kTimings) {
        FaultyScanner s({sim::Fault::Kind::Late, "MA", 0, 1, 2, 1000}, timing);
        s.sim.scanner.state().channels[1].frequency = 1510000;
        EXPECT_EQ(s.link.ReadChannel(1).frequency, "");
        // The drain takes the late reply, and the next read of the same channel is answered in time.
        s.link.DrainReply(256);
        EXPECT_EQ(s.link.ReadChannel(1).frequency, "151.0000");
    }
}

TEST(HostileScanner, AFastReadNeverTakesALateReplyForTheNextCommands) {
    // The mode reply comes a second late; the delay and step reads that follow at once must get
    // their own replies or nothing, never the mode.
    FaultyScanner s({sim::Fault::Kind::Late, "RM", 0, 1, 2, 1000}, LinkTiming::Fast);
    s.sim.scanner.state().channels[1] = {8510125, true, "NFM", true, 4, 12, true, "12.5K"};
    s.link.ReadChannel(1);
    EXPECT_EQ(s.link.ReadReceiveMode(), "");
    const int delay = s.link.ReadDelay();
    const QString step = s.link.ReadStepSize();
    EXPECT_TRUE(delay == 4 || delay == 2) << delay;
    EXPECT_TRUE(step == "   0.0125" || step == "0.0") << step.toStdString();
    // Once the late reply is in, every read is answered again, each with its own reply.
    const qint64 until = s.sim.clock.nowMs() + 1500;
    while (s.sim.clock.nowMs() < until)
        s.link.ReadDelay();
    EXPECT_EQ(s.link.ReadReceiveMode(), "NFM");
    EXPECT_EQ(s.link.ReadDelay(), 4);
    EXPECT_EQ(s.link.ReadStepSize(), "   0.0125");
}

TEST(HostileScanner, AMissingReplyCostsOneTimeOutAndShiftsNothing) {
    // "RM" is never answered: the reads after it still get their own replies.
    FaultyScanner s({sim::Fault::Kind::NoReply, "RM", 0, 1}, LinkTiming::Fast);
    s.sim.scanner.state().channels[1] = {8510125, true, "NFM", true, 4, 12, true, "12.5K"};
    s.link.ReadChannel(1);
    EXPECT_EQ(s.link.ReadReceiveMode(), "");
    EXPECT_EQ(s.link.ReadDelay(), 4);
    EXPECT_EQ(s.link.ReadStepSize(), "   0.0125");
    EXPECT_EQ(s.link.ReadReceiveMode(), "NFM");
}

TEST_F(HostilePort, AVanishingDeviceClosesTheLinkAndEverythingAfterReturnsAtOnce) {
    start({sim::Fault::Kind::Vanish, "MA", 2});
    EXPECT_EQ(link.ReadChannel(1).frequency, "000.0000");
    EXPECT_EQ(link.ReadChannel(2).frequency, "000.0000");
    EXPECT_EQ(link.ReadChannel(3).frequency, "");
    EXPECT_FALSE(link.isOpen());
    const qint64 before = sim.clock.nowMs();
    EXPECT_EQ(readEverything(link), nothingRead());
    EXPECT_FALSE(link.WaitForTrunkModeBC780());
    EXPECT_EQ(sim.clock.nowMs(), before);
    link.CloseScannerPort();
}

TEST_F(HostilePort, ANoisyOrWrongSpeedLineIsNotAnswered) {
    link.setModel(BC780XLT);
    link.setSpeed(9600); // the scanner runs at 19200
    link.OpenScannerPort();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.scannerModelName(), "");
    EXPECT_EQ(readEverything(link), nothingRead());
}

// The same over real pseudo-terminals and Qt's serial port.
class HostilePty : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureQtApplication(); }
    QtSerialTransport transport;
    core::ScriptedPrompter prompter;
    ScannerLink link{transport, prompter};

    void open(const QString& device) {
        link.setModel(BC780XLT);
        link.setPortName(device);
        link.setSpeed(19200);
        link.OpenScannerPort();
    }
};

TEST_F(HostilePty, SilentPort) {
    test::BarePty pty;
    ASSERT_TRUE(pty.ok());
    open(pty.device());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.scannerModelName(), "");
    EXPECT_EQ(link.ReadChannel(1).frequency, "");
    EXPECT_EQ(link.ReadTone(), -1);
    EXPECT_EQ(link.ReadDelay(), 2);
}

TEST_F(HostilePty, NoisyPort) {
    test::BarePty pty;
    ASSERT_TRUE(pty.ok());
    pty.startNoise();
    open(pty.device());
    ASSERT_TRUE(link.isOpen());
    const ChannelReading ch = link.ReadChannel(1);
    EXPECT_EQ(ch.frequency, "");
    EXPECT_FALSE(ch.trunk || ch.delay || ch.lockout || ch.attenuator || ch.record);
    EXPECT_EQ(link.ReadReceiveMode().size() <= 3, true);
    EXPECT_EQ(link.ReadIdChannel(QLatin1Char('A'), 1), "");
    EXPECT_EQ(link.ReadPriorityId(QLatin1Char('A')), -1);
}

TEST_F(HostilePty, DeviceVanishesMidTransfer) {
    test::ServedScanner served(BC780XLT);
    served.line.addFault({sim::Fault::Kind::Vanish, "MA", 3});
    ASSERT_TRUE(served.start());
    open(served.device());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.scannerModelName(), "BC780XLT");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(link.ReadChannel(n).frequency, "000.0000");
    EXPECT_EQ(link.ReadChannel(4).frequency, "");
    for (int n = 5; n <= 8 && link.isOpen(); ++n)
        link.ReadChannel(n);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.ReadChannel(9).tone, -1);
    EXPECT_FALSE(link.WaitForTrunkModeBC780());
    link.CloseScannerPort();
    // A new opening of the vanished device fails with the usual message.
    prompter.log.clear();
    open(served.device());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(prompter.log, QStringList{"message: Cannot Open Communication Port."});
}

} // namespace
} // namespace qv::scanner
