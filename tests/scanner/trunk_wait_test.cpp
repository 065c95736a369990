// Manual mode, identification and the waits for trunk tracking, against the in-process simulator
// on a virtual clock: eight-second limits cost no real time.
#include "qstring_printer.h"

#include "core/scripted_prompter.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::scanner {
namespace {

// Drives a ScannerLink against an in-process scanner simulator and checks how it leaves trunk
// tracking and how its waits for trunk mode succeed, time out, are cancelled or lose the scanner.
// Tests call start() first, which builds a fresh simulator and link for one model, then set
// simulator state or script replies, and run the wait inside timed(). Results are read from the
// simulator's state, the list of commands sent and the prompter's log. The prompter outlives each
// start(), so a test that loops over models clears whatever it compares exactly.
class TrunkWait : public ::testing::Test {
  protected:
    void start(int model) {
        sim = std::make_unique<sim::InProcessScanner>(model);
        sim->line.onCommand = [this](const QByteArray& command, const QByteArray&) { commands << command; };
        link = std::make_unique<ScannerLink>(sim->transport, prompter, nullptr, &sim->clock);
        link->setModel(model);
        link->setSpeed(sim->line.bitsPerSecond());
        link->OpenScannerPort();
        ASSERT_TRUE(link->isOpen());
        // Opening the port may send commands of its own; dropping them lets counts and exact lists
        // cover only what the test does next.
        commands.clear();
    }
    // Reads the simulator's clock, the same one the link was given, so the result is virtual
    // milliseconds and does not depend on how fast the machine is.
    qint64 timed(const std::function<void()>& f) {
        const qint64 before = sim->clock.nowMs();
        f();
        return sim->clock.nowMs() - before;
    }
    // Compares whole commands, not prefixes, and covers only those sent since the last start().
    int count(const QByteArray& command) const { return int(commands.count(command)); }

    std::unique_ptr<sim::InProcessScanner> sim;
    std::unique_ptr<ScannerLink> link;
    core::ScriptedPrompter prompter;
    QList<QByteArray> commands;
};

TEST_F(TrunkWait, EnterManualModeLeavesTrunkTrackingOnEveryModel) {
    for (int model = 0; model < kScannerModelCount; ++model) {
        start(model);
        // Set directly in the simulator, so the starting mode does not depend on any key sequence
        // working.
        sim->scanner.state().mode = sim::Mode::TrunkTracking;
        link->EnterManualMode();
        EXPECT_EQ(sim->scanner.state().mode, sim::Mode::Manual) << model;
    }
}

TEST_F(TrunkWait, EachModelsUploadSequenceReachesTrunkTracking) {
    struct Case {
        int model;
        std::function<bool(ScannerLink&)> wait;
        const char* confirmKey;
        bool dialog;
    };
    // Each wait includes the key press that comes before it. confirmKey is the last command
    // expected once trunk mode is seen, and dialog tells a wait that shows the cancellable status
    // box from one that only sets the status text.
    const Case cases[] = {
        {BC895XLT,
         [](ScannerLink& l) {
             l.PressKey(13);
             return l.WaitForTrunkModeBC895(QLatin1Char('B'));
         },
         "KEY01", false},
        {BC245XLT,
         [](ScannerLink& l) {
             l.PressKey(13);
             return l.WaitForTrunkModeBC245();
         },
         "KEY01", false},
        {BC780XLT,
         [](ScannerLink& l) {
             l.PressKey(13);
             return l.WaitForTrunkModeBC780();
         },
         "KEY01", true},
        {BC250Family,
         [](ScannerLink& l) {
             l.PressKey(0);
             return l.WaitForTrunkModeBC250();
         },
         "KEY07", true},
    };
    for (const auto& c : cases) {
        start(c.model);
        prompter.log.clear();
        prompter.statusTexts.clear();
        // Kept outside timed(), so the 2000 ms bound covers only the key press and the wait.
        link->EnterManualMode();
        bool reached = false;
        const qint64 ms = timed([&] { reached = c.wait(*link); });
        EXPECT_TRUE(reached) << c.model;
        EXPECT_EQ(sim->scanner.state().mode, sim::Mode::TrunkTracking) << c.model;
        EXPECT_EQ(commands.last(), QByteArray(c.confirmKey)) << c.model;
        EXPECT_LT(ms, 2000) << c.model;
        if (c.dialog) {
            EXPECT_EQ(prompter.log, (QStringList{"status: Waiting for Trunk Mode...",
                                                 "line2: Click Cancel to Skip Waiting.", "hide"}))
                << c.model;
            EXPECT_FALSE(prompter.statusVisible);
        } else {
            EXPECT_TRUE(prompter.log.isEmpty()) << c.model;
            EXPECT_EQ(prompter.statusTexts, QStringList{"MD10"}) << c.model;
        }
    }
    // start() replaced the simulator for every case, so this reads the bank of the last one,
    // BC250Family.
    EXPECT_EQ(sim->scanner.state().currentTrunkBank, 0);
    start(BC895XLT);
    link->WaitForTrunkModeBC895(QLatin1Char('C'));
    // Banks count from 0, so the letter C is bank 2.
    EXPECT_EQ(sim->scanner.state().currentTrunkBank, 2);
}

TEST_F(TrunkWait, ShortCheckAcceptsTrunkTrackingAtOnceWithoutDialogOrDrain) {
    start(BC780XLT);
    sim->scanner.state().mode = sim::Mode::TrunkTracking;
    EXPECT_TRUE(link->WaitForTrunkModeShort());
    // The whole list is compared: one query and nothing else, so a confirming key would fail here
    // too.
    EXPECT_EQ(commands, QList<QByteArray>{"MD"});
    EXPECT_TRUE(prompter.log.isEmpty());
}

TEST_F(TrunkWait, IdleRepliesAreAnsweredWithKey00) {
    // The BC250 family also answers "MD01" and "NG"; the BC780XLT only "MD00".
    start(BC250Family);
    sim->scanner.scriptReplies("MD", {"MD00", "NG", "MD01", "MD02"});
    EXPECT_TRUE(link->WaitForTrunkModeBC250());
    // Of the scripted replies MD00, NG and MD01 each draw a KEY00 and MD02 draws none; one more is
    // sent apart from these.
    EXPECT_EQ(count("KEY00"), 1 + 3);
    // Four queries use up the script, and the fifth gets the simulator's own answer.
    EXPECT_EQ(count("MD"), 5);

    start(BC780XLT);
    sim->scanner.state().trunkIndicator = true;
    sim->scanner.scriptReplies("MD", {"MD01", "MD00", "NG"});
    EXPECT_TRUE(link->WaitForTrunkModeBC780());
    // MD01 and NG draw no KEY00 on this model, so only MD00 adds one.
    EXPECT_EQ(count("KEY00"), 1 + 1);
}

TEST_F(TrunkWait, GivesUpAtTheTimeLimitWithTheProgressBarFull) {
    struct Case {
        int model;
        std::function<bool(ScannerLink&)> wait;
        int limitMs;
    };
    const Case cases[] = {
        {0, [](ScannerLink& l) { return l.WaitForTrunkModeBC895(QLatin1Char('A')); }, 8000},
        {1, [](ScannerLink& l) { return l.WaitForTrunkModeBC245(); }, 8000},
        {3, [](ScannerLink& l) { return l.WaitForTrunkModeBC780(); }, 8000},
        {4, [](ScannerLink& l) { return l.WaitForTrunkModeBC250(); }, 8000},
        {3, [](ScannerLink& l) { return l.WaitForTrunkModeShort(); }, 5000},
    };
    for (const auto& c : cases) {
        start(c.model);
        prompter.progressPosition = 0;
        // MD02 is neither trunk mode nor idle, so the wait keeps asking. The list is long because
        // a script that ran out would let the simulator answer from its own state.
        sim->scanner.scriptReplies("MD", QList<QByteArray>(1000, "MD02"));
        // Starts as true so that the check below can pass only on the wait's own result.
        bool reached = true;
        const qint64 ms = timed([&] { reached = c.wait(*link); });
        EXPECT_FALSE(reached) << c.model;
        EXPECT_GE(ms, c.limitMs) << c.model;
        // The slack lets a wait finish its last exchange: an 8000 ms limit must end in 8000 to
        // 10999 ms, the short check in 5000 to 7999.
        EXPECT_LT(ms, c.limitMs + 3000) << c.model;
        EXPECT_EQ(count("KEY01") + count("KEY07"), 0) << c.model;
    }
    EXPECT_EQ(prompter.progressMaximum, 8);
    // The loop ended on the short check, so the BC780XLT wait runs again to read its final bar
    // position and last log entry.
    start(BC780XLT);
    sim->scanner.scriptReplies("MD", QList<QByteArray>(1000, "MD02"));
    link->WaitForTrunkModeBC780();
    EXPECT_EQ(prompter.progressPosition, 8);
    EXPECT_EQ(prompter.log.last(), "hide");
}

TEST_F(TrunkWait, CancelEndsTheWaitAtOnce) {
    for (int model : {BC780XLT, BC250Family}) {
        start(model);
        prompter.log.clear();
        sim->scanner.scriptReplies("MD", QList<QByteArray>(1000, "MD02"));
        // Cancel is requested the first time the wait processes events, which is why a single MD
        // is expected below.
        prompter.onProcessEvents = [](core::ScriptedPrompter& p) { p.setCancelRequested(true); };
        bool reached = true;
        timed([&] {
            reached = model == BC780XLT ? link->WaitForTrunkModeBC780() : link->WaitForTrunkModeBC250();
        });
        EXPECT_FALSE(reached) << model;
        EXPECT_EQ(count("MD"), 1) << model;
        // Looks for an entry with an empty second line, not the "Click Cancel" text; only the
        // BC780XLT wait blanks it.
        EXPECT_EQ(prompter.log.contains("line2: "), model == BC780XLT) << model;
        EXPECT_EQ(prompter.log.last(), "hide") << model;
        EXPECT_EQ(count("KEY01") + count("KEY07"), 0) << model;
    }
}

TEST_F(TrunkWait, ASilentOrVanishingScannerNeverHoldsTheWaitPastItsLimit) {
    start(BC245XLT);
    // An empty match applies to every command, so nothing is answered at all.
    sim->line.addFault({sim::Fault::Kind::NoReply, {}});
    bool reached = true;
    qint64 ms = timed([&] { reached = link->WaitForTrunkModeBC245(); });
    EXPECT_FALSE(reached);
    EXPECT_LT(ms, 8000 + 2000);

    start(BC780XLT);
    sim->scanner.scriptReplies("MD", QList<QByteArray>(1000, "MD02"));
    // The first three MD queries are answered and the fourth makes the scanner vanish, well before
    // the limit.
    sim->line.addFault({sim::Fault::Kind::Vanish, "MD", 3});
    ms = timed([&] { reached = link->WaitForTrunkModeBC780(); });
    EXPECT_FALSE(reached);
    EXPECT_FALSE(link->isOpen());
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(prompter.log.last(), "hide");
}

} // namespace
} // namespace qv::scanner
