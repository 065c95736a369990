// The simulator against the link: the programming flows' command sequences reach trunk tracking on every
// model, and what the link writes it reads back.
#include "qstring_printer.h"

#include "core/scripted_prompter.h"
#include "scanner/command_text.h"
#include "scanner/scanner_link.h"
#include "sim/pty_server.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

namespace qv::scanner {
namespace {

// Plays the program's upload and download sequences through a ScannerLink into an in-process
// scanner, then compares the scanner's stored state and the link's readings with what was sent. A
// test calls start before it touches link or state(); calling it again replaces both with a fresh
// scanner and link, which is how the loops move from model to model. Two helper functions send the
// command sequences, and the tests judge the result. Some checks skip the link and put a command
// straight to the scanner, to see its bare answer. Time is the simulator's virtual clock, so long
// waits cost no real time.
class Simulated : public ::testing::Test {
  protected:
    void start(int model, const QString& name = {}) {
        sim = std::make_unique<sim::InProcessScanner>(model, name);
        // No settings store is passed, so the model and speed have to be set by hand before the
        // port is opened. The speed is taken from the simulated line so that both ends match.
        link = std::make_unique<ScannerLink>(sim->transport, prompter, nullptr, &sim->clock);
        link->setModel(model);
        link->setSpeed(sim->line.bitsPerSecond());
        link->OpenScannerPort();
        ASSERT_TRUE(link->isOpen());
    }
    sim::ScannerState& state() { return sim->scanner.state(); }

    std::unique_ptr<sim::InProcessScanner> sim;
    std::unique_ptr<ScannerLink> link;
    core::ScriptedPrompter prompter;
};

// The scanner side of the trunked upload with its default options, into bank B: the order of
// commands is the upload's, so the simulator must follow it into trunk tracking. It goes through
// the operations that pick the model's variant, as the upload does.
bool uploadTrunkedSystem(ScannerLink& l) {
    // The same bank in its two forms: some operations take the letter, others the digit. They must
    // agree, and the tests look for the result at index 1 of trunkBanks.
    const QChar bank = QLatin1Char('B'), digit = QLatin1Char('2');
    const ModelTraits& traits = l.traits();
    const QChar lastList = QLatin1Char(traits.lastScanListLetter);
    const bool tags = traits.alphaTags;
    // The Pro-2052 offers neither lock-outs nor enabled scan lists.
    const bool lockouts = l.model() != Pro2052;
    l.SetQuSwitch(false);
    l.SetIdSwitch(false);
    l.EnterManualMode();
    l.SetQuSwitch(false);
    l.DrainReply(255);
    // Old lock-outs are cleared at one of two points. Models of the TrunkKeypad kind have to wait
    // until after the wait for trunk mode below; the others do it here, before the bank is
    // programmed.
    if (traits.lockoutClearing != LockoutClearing::TrunkKeypad) l.ClearTrunkLockouts(digit);
    l.ProgramTrunkSystem(
        {.bankNumber = 2, .type = 1, .fleetMap = true, .blocks = {3, 3, 4, 4, 0, 0, 12, 12}});
    // Writes 851.0125, 851.0375 and 851.0625 to channels 51 to 53, marked as trunked; the tests
    // check the middle one.
    for (int n = 51; n <= 53; ++n) {
        l.ProgramChannelFrequency(n, frequencyText(851.0125 + 0.025 * (n - 51)), true);
        if (tags) l.SetChannelAlphaTag(n, "COUNTY");
    }
    l.EnterManualMode();
    const TrunkUploadSteps& wait = traits.trunkUpload;
    // A negative key number in the model's row means that the row names no key. Here key 13, the
    // trunk key, is pressed instead, so a key always goes out before the wait.
    if (wait.keyBeforeWait >= 0)
        l.PressKey(wait.keyBeforeWait);
    else
        l.PressKey(13);
    // The outcome is handed to the later slot writes and clears, since the simulator refuses the
    // IC command for entering IDs outside trunk tracking.
    const bool tracking = l.WaitForTrunkMode(bank);
    if (tracking && wait.keyWhenTracking >= 0) l.PressKey(wait.keyWhenTracking);
    if (traits.lockoutClearing == LockoutClearing::TrunkKeypad && lockouts) l.ClearTrunkLockouts(digit);
    // The last letter is included: a model that ends at E has five lists, so 50 slots are cleared,
    // and one that ends at J has 100.
    for (QChar list = QLatin1Char('A'); list <= lastList; list = QChar(list.unicode() + 1)) {
        if (tags) {
            l.DrainReply(256);
            // A single space blanks the tag, and the scanner keeps that space as the tag.
            l.SetScanListAlphaTag(bank, list, " ");
        }
        for (int slot = 1; slot <= 10; ++slot)
            l.ClearTalkgroupSlot(bank, list, slot, tracking);
    }
    if (wait.keyOneAroundScanLists) l.PressKey(1);
    if (tags) l.WaitForTrunkModeShort();
    // Two talkgroups: list A slot 1 (priority, beep) and list J slot 10 (locked out).
    struct Talkgroup {
        QChar list;
        int slot;
        const char* id;
        const char* name;
        bool priority, beep, lockout;
    };
    // The second talkgroup goes to list C slot 10. Every model has list C, since the shortest
    // range of lists ends at E, so the same data fits all of them.
    for (const Talkgroup& t :
         {Talkgroup{QLatin1Char('A'), 1, "012345", "FIRE DISPATCH", true, true, false},
          Talkgroup{QLatin1Char('C'), 10, "02-051", "PUBLIC WORKS", false, false, true}}) {
        l.WriteTalkgroupId(bank, t.list, t.slot, t.id, tracking);
        if (tags) l.SetIdAlphaTag(bank, t.list, t.slot, t.name);
        // Both conditions must hold: the row has to allow priority IDs and the model must not be
        // the Pro-2052.
        if (t.priority && traits.priorityIds && l.model() != Pro2052) l.SetPriorityId(t.list, t.slot);
        if (tags) l.SetIdBeepAlert(bank, t.list, t.slot, t.beep);
        if (t.lockout && lockouts) l.SetIdLockout(t.id, true);
    }
    // Lists are given by number here, so 13 means the first and third; the scanner stores them as
    // AC.
    if (lockouts) l.SetEnabledScanLists("13");
    return tracking;
}

TEST_F(Simulated, TheTrunkedUploadSequenceProgramsEveryModel) {
    struct Case {
        int model;
        const char* name;
        bool tracking;
        const char* firstId; // as the scanner keeps it
    };
    // The BC895XLT keeps the ID without its leading zero. The PRO2052 is the one case where the
    // wait must not report tracking, and its talkgroups must still arrive.
    for (const Case c :
         {Case{BC895XLT, "BC895XLT", true, "12345"}, Case{BC245XLT, "BC245XLT", true, "012345"},
          Case{Pro2052, "PRO2052", false, "012345"}, Case{BC780XLT, "BC780XLT", true, "012345"},
          Case{BC250Family, "BC785D", true, "012345"}, Case{BC250Family, "BC250D", true, "012345"}}) {
        start(c.model, c.name);
        // A leftover lock-out, planted so that the clearing step has something to remove.
        state().trunkBanks[1].lockouts << "99999";
        const qint64 before = sim->clock.nowMs();
        EXPECT_EQ(uploadTrunkedSystem(*link), c.tracking) << c.name;
        const sim::TrunkBank& b = state().trunkBanks[1];
        // The BC895XLT has no trunk type command, so its type stays 0 and its fleet map is not
        // checked.
        EXPECT_EQ(b.type, c.model == BC895XLT ? 0 : 1) << c.name;
        if (c.model != BC895XLT) {
            EXPECT_EQ(b.fleetMap, (std::array<int, 8>{3, 3, 4, 4, 0, 0, 12, 12})) << c.name;
        }
        EXPECT_EQ(b.lists[0].ids[0], c.firstId) << c.name;
        EXPECT_EQ(b.lists[2].ids[9], "02-051") << c.name;
        // The planted 99999 must be gone and the new lock-out present, except on the Pro-2052,
        // where the sequence neither clears nor sets lock-outs.
        EXPECT_EQ(b.lockouts, c.model == Pro2052 ? QStringList{"99999"} : QStringList{"02-051"}) << c.name;
        EXPECT_EQ(b.lists[0].prioritySlot, c.model == BC895XLT || c.model == Pro2052 ? 0 : 1) << c.name;
        EXPECT_EQ(b.enabledLists, c.model == Pro2052 ? "" : "AC") << c.name;
        // Relies on the order of the model numbers: BC780XLT and BC250Family are the two highest,
        // and the two with alpha tags.
        if (c.model >= BC780XLT) {
            EXPECT_EQ(b.lists[0].idTags[0], "FIRE DISPATCH") << c.name;
            EXPECT_TRUE(b.lists[0].beepAlerts[0]) << c.name;
            EXPECT_EQ(b.lists[1].tag, " ") << c.name;
            EXPECT_EQ(state().channels[52].tag, "COUNTY") << c.name;
        }
        // The scanner counts in units of 100 Hz, so 851.0375 MHz is held as 8510375.
        EXPECT_EQ(state().channels[52].frequency, 8510375) << c.name;
        EXPECT_EQ(state().channels[52].trunk, c.model >= BC780XLT) << c.name;
        // The other banks must stay empty, which shows that the bank letter was carried through
        // each step.
        for (int other = 0; other < int(state().trunkBanks.size()); ++other)
            if (other != 1) {
                EXPECT_EQ(state().trunkBanks[size_t(other)].lists[0].ids[0], "") << c.name;
            }
        // Nothing in it waits for real: the virtual minutes are what a real scanner would take.
        EXPECT_LT(sim->clock.nowMs() - before, 10 * 60 * 1000) << c.name;
    }
}

TEST_F(Simulated, TheTrunkedDownloadReadsBackWhatTheUploadWrote) {
    start(BC780XLT);
    // The readings below need the uploaded data, so the test stops here if the upload did not
    // reach tracking.
    ASSERT_TRUE(uploadTrunkedSystem(*link));
    link->SetQuSwitch(false);
    link->SetIdSwitch(false);
    link->SelectBankShort(QLatin1Char('B'));
    ASSERT_TRUE(link->WaitForTrunkModeBC780());
    link->DrainReply(100);
    const ChannelReading ch = link->ReadChannel(52);
    EXPECT_EQ(ch.frequency, "851.0375");
    EXPECT_TRUE(ch.trunk);
    EXPECT_EQ(link->ReadChannelAlphaTag(52), "COUNTY");
    // Tracking is asked for again after the channel readings, because the ID channel readings
    // further down depend on it.
    ASSERT_TRUE(link->WaitForTrunkModeBC780());
    const TrunkTypeReading type = link->ReadTrunkType(QLatin1Char('B'));
    EXPECT_EQ(type.type, 1);
    EXPECT_EQ(type.blocks, (FleetMap{3, 3, 4, 4, 0, 0, 12, 12}));
    // The upload stored a single space for list B, and the reading comes back empty.
    EXPECT_EQ(link->ReadScanListAlphaTag(QLatin1Char('B'), QLatin1Char('B')), "");
    EXPECT_EQ(link->ReadPriorityId(QLatin1Char('A')), 1);
    link->DrainReply(50);
    // Read this way the ID loses its leading zero, although the scanner holds 012345.
    EXPECT_EQ(link->ReadIdChannel(QLatin1Char('A'), 1), "12345");
    EXPECT_EQ(link->ReadIdAlphaTag(QLatin1Char('B'), QLatin1Char('A'), 1), "FIRE DISPATCH");
    EXPECT_TRUE(link->ReadIdBeepAlert(QLatin1Char('B'), QLatin1Char('A'), 1));
    EXPECT_EQ(link->ReadIdChannel(QLatin1Char('C'), 10), "02-051");
    // The same slot through the other way of reading an ID; an ID in fleet form comes back
    // unchanged from both.
    EXPECT_EQ(link->ReadTalkgroupId(QLatin1Char('B'), QLatin1Char('C'), 10), "02-051");
    // A slot that was never written reads as dashes, not as an empty string.
    EXPECT_TRUE(link->ReadIdChannel(QLatin1Char('D'), 4).startsWith("-----"));
}

// One channel's settings, used both to program the channel and as the expected readings. The step
// is text in megahertz, so 0.0125 stands for 12.5 kHz. The tag, the step and the beep are sent
// just to BC780XLT and BC250Family.
struct ChannelSetup {
    double mhz;
    bool trunk;
    const char* mode;
    bool delay;
    int delayAmount;
    int tone;
    bool toneLockout;
    const char* step;
    const char* tag;
    bool lockout, tape, beep, attenuate;
};

// The Channel Manager's steps for one channel, in its order.
void uploadChannel(ScannerLink& l, int n, const ChannelSetup& c) {
    const int model = l.model();
    const QString f = frequencyText(c.mhz);
    // The step call names no channel and acts on the current one, so the frequency is written
    // first to select channel n. The write that follows then takes place with the step already
    // set.
    if (model >= BC780XLT) {
        l.ProgramChannelFrequency(n, f, c.trunk);
        l.SetStepSize(c.step);
    }
    l.ProgramChannelFrequency(n, f, c.trunk);
    // The mode, delay, tone, lock-out, tape and attenuator calls carry no channel number either.
    // They apply to the channel just programmed, so they must come after its frequency and before
    // the next channel's.
    l.SetReceiveMode(c.mode);
    l.SetChannelDelay(c.delay, c.delayAmount);
    if (model == BC895XLT || model >= BC780XLT) l.SetTone(c.tone, c.toneLockout);
    if (model >= BC780XLT) l.SetChannelAlphaTag(n, c.tag);
    l.SetChannelLockout(c.lockout);
    l.SetTapeSwitch(c.tape);
    if (model >= BC780XLT) l.SetChannelBeepAlert(n, c.beep);
    l.SetAttenuator(c.attenuate);
}

TEST_F(Simulated, ChannelsRoundTripThroughTheChannelManagersCommands) {
    const ChannelSetup channels[] = {
        {851.0125, true, "NFM", true, -10, 12, true, "0.0125", "DISPATCH", true, false, true, false},
        {46.5, false, "AM", false, 2, 39, false, "0", "FARM", false, true, false, true},
        {162.55, false, "WFM", true, 999, 0, false, "0.005", "NOAA", false, false, false, false},
    };
    for (const char* name : {"BC895XLT", "BC245XLT", "PRO2052", "BC780XLT", "BC785D"}) {
        int model = 0;
        QString simName;
        ASSERT_TRUE(sim::parseSimulatorModel(name, &model, &simName));
        start(model, simName);
        link->SetQuSwitch(false);
        link->SetIdSwitch(false);
        link->EnterManualMode();
        for (int i = 0; i < 3; ++i)
            uploadChannel(*link, 10 + i, channels[i]);
        link->SetQuSwitch(false);
        link->SetIdSwitch(false);
        link->DrainReply(256);
        // The BC250 family answers the first MA after a PM with a bare OK instead of the channel
        // line, so one reading is spent here and its result dropped.
        if (model == BC250Family) link->ReadChannel(10);
        for (int i = 0; i < 3; ++i) {
            const ChannelSetup& c = channels[i];
            const ChannelReading r = link->ReadChannel(10 + i);
            // The format pads to eight characters with four decimals, so 46.5 is expected as
            // 046.5000. A wrong frequency ends the test, as the remaining checks would then
            // describe another channel.
            ASSERT_EQ(r.frequency, QString::asprintf("%08.4f", c.mhz)) << name << ' ' << i;
            EXPECT_EQ(r.trunk, c.trunk && model >= BC780XLT) << name << ' ' << i;
            EXPECT_EQ(r.lockout, c.lockout) << name << ' ' << i;
            EXPECT_EQ(r.record, c.tape) << name << ' ' << i;
            EXPECT_EQ(r.attenuator, c.attenuate) << name << ' ' << i;
            // Older models know just on and off, while the newer ones also treat an amount of 0 as
            // no delay.
            EXPECT_EQ(r.delay, c.delay && (c.delayAmount != 0 || model < BC780XLT)) << name << ' ' << i;
            EXPECT_EQ(r.tone, model == BC895XLT || model >= BC780XLT ? c.tone : 0) << name << ' ' << i;
            EXPECT_EQ(link->ReadReceiveMode(), c.mode) << name << ' ' << i;
            if (model < BC780XLT) continue;
            EXPECT_EQ(link->ReadChannelAlphaTag(10 + i), c.tag) << name << ' ' << i;
            // The amount survives even when the delay is off: the second channel has its delay off
            // and still reads 2.
            EXPECT_EQ(link->ReadDelay(), c.delayAmount) << name << ' ' << i;
            // The text 0 reads back as 0.0; other steps come back with four decimals, so 0.005
            // becomes 0.0050.
            EXPECT_EQ(link->ReadStepSize().trimmed(),
                      c.step == QLatin1String("0") ? "0.0"
                                                   : QString::number(QString(c.step).toDouble(), 'f', 4))
                << name << ' ' << i;
            // The sign carries the tone lock-out: tone 12 locked out reads as -12.
            EXPECT_EQ(link->ReadTone(), c.toneLockout ? -c.tone : c.tone) << name << ' ' << i;
            EXPECT_EQ(link->ReadChannelBeepAlert(10 + i), c.beep) << name << ' ' << i;
        }
    }
}

TEST_F(Simulated, BankTagsPrioritiesAndSearchRangesRoundTrip) {
    start(BC250Family);
    // With alignment 1 the tag goes out with five leading blanks, which the scanner stores and the
    // reading strips. Setting it back to 0 below lets AIR be stored without padding.
    link->setAlignment(1);
    link->SetBankAlphaTag("COUNTY", QLatin1Char('C'));
    link->SetBankPriorityChannel(257, QLatin1Char('C'));
    link->setAlignment(0);
    link->EnterSearchMode();
    EXPECT_EQ(state().mode, sim::Mode::Search);
    link->SetSearchAlphaTag(QLatin1Char('B'), "AIR");
    link->WriteSearchRange(QLatin1Char('B'), "118.0", "136.975", "AM", "25K");
    EXPECT_EQ(link->ReadBankAlphaTag(QLatin1Char('C')), "COUNTY");
    EXPECT_EQ(state().banks[2].tag, "     COUNTY");
    EXPECT_EQ(link->ReadBankPriorityChannel(QLatin1Char('C')), 257);
    // Bank D was never given a priority channel, and 0 reports that.
    EXPECT_EQ(link->ReadBankPriorityChannel(QLatin1Char('D')), 0);
    EXPECT_EQ(link->ReadSearchAlphaTag(QLatin1Char('B')), "AIR");
    const SearchRangeReading r = link->ReadSearchRange(QLatin1Char('B'));
    // Limits come back right-aligned in eleven characters, so 118.0 gains three leading blanks and
    // four decimals.
    EXPECT_EQ(r.lower, "   118.0000");
    EXPECT_EQ(r.upper, "   136.9750");
    EXPECT_EQ(r.mode, "AM");
    // The step is written in kilohertz notation and read back in megahertz.
    EXPECT_EQ(r.step, "0.0250");
    const QString dump = sim::dumpText(state());
    EXPECT_TRUE(dump.contains("bank C: priority=257 tag=\"     COUNTY\"")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("search B: 118.0000-136.9750 AM step=25K tag=\"AIR\"")) << dump.toStdString();
}

// The program's row of each model against the scanner itself: its last channel, trunked bank and
// scan list are taken and the ones past them refused, and it talks at the row's speed. A wrong
// count or letter in a row fails here, whatever the flows make of it.
TEST_F(Simulated, EachModelRowMatchesTheScanner) {
    for (const char* name : {"BC895XLT", "BC245XLT", "PRO2052", "BC780XLT", "BC785D"}) {
        SCOPED_TRACE(name);
        int model = 0;
        QString simName;
        ASSERT_TRUE(sim::parseSimulatorModel(name, &model, &simName));
        start(model, simName);
        const ModelTraits& t = link->traits();
        // Goes straight to the scanner, past the serial line, so the commands and answers here
        // have no CR.
        auto respond = [&](const QString& command) { return sim->scanner.respond(command.toLatin1()); };
        // Commands hold three digits, so channel 1000 is written as 000.
        auto channel = [](int n) { return QStringLiteral("MA%1").arg(n % 1000, 3, 10, QLatin1Char('0')); };
        auto letter = [](char c, int past) { return QChar(QLatin1Char(char(c + past))); };
        EXPECT_EQ(sim->line.bitsPerSecond(), t.defaultSpeed);
        // The form of a successful answer differs between models, so the check is just that the
        // channel is not refused.
        EXPECT_NE(respond(channel(t.channelCount)), "NG");
        // With 1000 channels there is no number past the last one to try: 1001 would wrap round to
        // channel 1.
        if (t.channelCount < 1000) {
            EXPECT_EQ(respond(channel(t.channelCount + 1)), "NG");
        }
        // The count gives the letter: ten banks end at J.
        const char lastBank = char('A' + t.bankCount - 1);
        EXPECT_EQ(respond(QStringLiteral("SB ") + letter(lastBank, 0)), "OK");
        EXPECT_EQ(respond(QStringLiteral("SB ") + letter(lastBank, 1)), "NG");
        // Uses the TG form because it works outside trunk tracking, where this scanner still is.
        auto slotOne = [&](int past) {
            return QStringLiteral("TG B ") + letter(t.lastScanListLetter, past) + QStringLiteral("1 012345");
        };
        EXPECT_EQ(respond(slotOne(0)), "OK");
        EXPECT_EQ(respond(slotOne(1)), "NG");
    }
}

TEST_F(Simulated, RefusesWhatTheModelCannotDo) {
    start(BC895XLT);
    // ERR answers a command the model does not have; NG answers one it has but will not carry out
    // with this argument or in its present mode.
    EXPECT_EQ(sim->scanner.respond("SI"), "ERR");
    EXPECT_EQ(sim->scanner.respond("TR A 2"), "ERR");
    EXPECT_EQ(sim->scanner.respond("TA C 001 X"), "ERR");
    EXPECT_EQ(sim->scanner.respond("IC A1 012345"), "NG"); // not in trunk tracking
    EXPECT_EQ(sim->scanner.respond("PM001T08510125"), "NG");
    EXPECT_EQ(sim->scanner.respond("MA301"), "NG");
    EXPECT_EQ(sim->scanner.respond("XYZ"), "ERR");
    start(BC780XLT);
    EXPECT_EQ(sim->scanner.respond("MA000"), "NG"); // 500 channels
    EXPECT_EQ(sim->scanner.respond("TR A 9"), "NG");
    EXPECT_EQ(sim->scanner.respond("ST 6.25K"), "NG");
}

TEST(SimulatorOptions, ModelsAndFaults) {
    int model = -1;
    QString name;
    // Lower case is accepted and the name comes back in capitals, with the family's number 4 as
    // the model. A bare model number works too.
    EXPECT_TRUE(sim::parseSimulatorModel("bc296d", &model, &name));
    EXPECT_EQ(model, 4);
    EXPECT_EQ(name, "BC296D");
    EXPECT_TRUE(sim::parseSimulatorModel("2", &model, &name));
    EXPECT_EQ(model, 2);
    EXPECT_FALSE(sim::parseSimulatorModel("5", &model, &name));
    EXPECT_FALSE(sim::parseSimulatorModel("BC999", &model, &name));

    sim::Fault f;
    // The fields are the kind, the command to match, the skip and the count.
    ASSERT_TRUE(sim::parseFault("truncate:MA:2:1", &f));
    EXPECT_EQ(f.kind, sim::Fault::Kind::Truncated);
    EXPECT_EQ(f.match, "MA");
    EXPECT_EQ(f.skip, 2);
    EXPECT_EQ(f.count, 1);
    // The same variable is parsed into again, so these checks also show that omitted fields
    // replace the earlier MA and 1 with an empty match and -1.
    ASSERT_TRUE(sim::parseFault("vanish", &f));
    EXPECT_EQ(f.match, "");
    EXPECT_EQ(f.count, -1);
    EXPECT_FALSE(sim::parseFault("melt", &f));
    EXPECT_FALSE(sim::parseFault("late:MD:x", &f));
}

TEST_F(Simulated, ThePlainChannelReadIsAnsweredWithTheChannelLine) {
    start(BC780XLT);
    link->ProgramChannelFrequency(12, frequencyText(851.0125), true);
    // PM with a channel and no frequency reads the channel instead of programming it. The answer
    // holds 851.0125 MHz as 08510125, and TN marks it as trunked.
    link->SendCommand("PM012");
    EXPECT_TRUE(link->ReadReply(40).startsWith("C012 F08510125 TN")) << link->lastReply().toStdString();
    // This model has 500 channels, so 999 is refused; the raw reply keeps its CR.
    link->SendCommand("PM999");
    EXPECT_EQ(link->ReadReply(40), "NG\r");
}

} // namespace
} // namespace qv::scanner
