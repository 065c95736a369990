// Every operation's exact bytes on the wire and the reads it asks for, per model where they differ.
#include "qstring_printer.h"
#include "scripted_transport.h"

#include "core/scripted_prompter.h"
#include "scanner/command_text.h"
#include "scanner/scanner_link.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::scanner {
namespace {

struct BytesCase {
    const char* what;
    int model;
    std::function<void(ScannerLink&)> op;
    const char* expected;
};

const FleetMap kBlocks{3, 12, 0, 4, 4, 4, 4, 4};

// Operations whose bytes do not depend on any reply.
const BytesCase kCases[] = {
    // keypad and mode
    {"key 4", BC780XLT, [](ScannerLink& l) { l.PressKey(4); }, "KEY04\r<r10>"},
    {"key 13 held", BC780XLT, [](ScannerLink& l) { l.PressKey(13, true); }, "KEY13H\r<r10>"},
    {"key 0", BC780XLT, [](ScannerLink& l) { l.PressKey(0); }, "KEY00\r<r10>"},
    {"digit key", BC780XLT, [](ScannerLink& l) { l.PressDigitKey(QLatin1Char('7')); }, "KEY02 7\r<r10>"},
    {"key 03", BC780XLT, [](ScannerLink& l) { l.PressKey03(); }, "KEY03\r<r10>"},
    {"key 04", BC780XLT, [](ScannerLink& l) { l.PressKey04(); }, "KEY04\r<r10>"},
    {"mode query", BC780XLT, [](ScannerLink& l) { l.QueryMode(5); }, "MD\r<r5>"},
    {"identification", BC780XLT, [](ScannerLink& l) { l.ReadScannerModel(); }, "SI\r<r30>"},
    {"version", BC780XLT, [](ScannerLink& l) { l.ShowVersionInfo(); }, "VR\r<r25>SI\r<r30>"},
    {"send CR", BC780XLT, [](ScannerLink& l) { l.SendCR(); }, "\r"},
    {"drain", BC780XLT, [](ScannerLink& l) { l.DrainReply(256); }, "<r256>"},
    // trunked systems
    {"select bank for trunk", BC780XLT, [](ScannerLink& l) { l.SelectBankForTrunk(QLatin1Char('A')); },
     "SB A\r<r10>"},
    {"select bank short", BC780XLT, [](ScannerLink& l) { l.SelectBankShort(QLatin1Char('B')); },
     "SB B\r<r5>"},
    {"bank key", BC245XLT, [](ScannerLink& l) { l.PressBankKey(QLatin1Char('0')); }, "KEY02 0\r<r5>"},
    {"trunk bank key", BC895XLT, [](ScannerLink& l) { l.PressTrunkBankKey(QLatin1Char('C')); },
     "KEY21 C\r<r5>"},
    {"Pro-2052 bank 3", Pro2052, [](ScannerLink& l) { l.SelectTrunkBankPro2052(3); }, "KEY02 3\r<r5>"},
    {"Pro-2052 bank 14", Pro2052, [](ScannerLink& l) { l.SelectTrunkBankPro2052(14); },
     "KEY14\r<r10>KEY02 4\r<r5>"},
    {"Pro-2052 bank 20", Pro2052, [](ScannerLink& l) { l.SelectTrunkBankPro2052(20); },
     "KEY14\r<r10>KEY02 0\r<r5>"},
    {"BC780 type E2-800", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('A'), 0, true, kBlocks, {}, {}); },
     "MA001\rTR A 2\r<r5>"},
    {"BC780 LTR", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('A'), 8, true, kBlocks, {}, {}); },
     "MA001\rTR A 8\r<r5>"},
    {"BC250 LTR is 9, with TBN", BC250Family,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('A'), 8, false, kBlocks, {}, {}); },
     "MA001\rTR A 9\rTBN A\r<r5>"},
    {"BC780 type beyond 8 sends no code", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('C'), 9, false, kBlocks, {}, {}); },
     "MA001\rTR C \r<r5>"},
    {"BC780 type I fleet map", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('B'), 1, true, kBlocks, {}, {}); },
     "MA001\rTR B 1\r<r5>FB B 0 03\rFB B 1 12\rFB B 2 00\rFB B 3 04\rFB B 4 04\rFB B 5 04\rFB B 6 04\rFB B 7 "
     "04\r"},
    {"BC780 fleet map unchecked", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('B'), 1, false, kBlocks, {}, {}); },
     "MA001\rTR B 1\r<r5>"},
    {"BC780 UHF base and offset", BC780XLT,
     [](ScannerLink& l) {
         l.ProgramTrunkSystemBC780(QLatin1Char('A'), 4, true, kBlocks, baseText(406.125), offsetText(12.5));
     },
     "MA001\rTR A 4\r<r5>TR A 4 04061250 0125\r"},
    {"BC780 VHF base below 100 MHz keeps its blank", BC780XLT,
     [](ScannerLink& l) {
         l.ProgramTrunkSystemBC780(QLatin1Char('A'), 5, true, kBlocks, baseText(46.125), offsetText(5));
     },
     "MA001\rTR A 5\r<r5>TR A 5 0 461250 0050\r"},
    {"BC780 base and offset without decimal points", BC780XLT,
     [](ScannerLink& l) { l.ProgramTrunkSystemBC780(QLatin1Char('A'), 4, true, kBlocks, "406", "12"); },
     "MA001\rTR A 4\r<r5>TR A 4 0406406 12\r"},
    {"BC895 trunk bank", BC895XLT, [](ScannerLink& l) { l.SelectTrunkBankBC895(QLatin1Char('B')); },
     "MA001\r<r40>KEY13H\r<r10>KEY21 B\r<r5>"},
    // channels
    {"PM channel 7", BC780XLT,
     [](ScannerLink& l) { l.ProgramChannelFrequency(7, frequencyText(151.0), false); },
     "PM007 01510000\r<r40>"},
    {"PM channel 1000 trunk", BC780XLT,
     [](ScannerLink& l) { l.ProgramChannelFrequency(1000, frequencyText(851.0125), true); },
     "PM000T08510125\r<r40>"},
    {"PM trunk mark only on 3 and 4", BC245XLT,
     [](ScannerLink& l) { l.ProgramChannelFrequency(1, frequencyText(851.0125), true); },
     "PM001 08510125\r<r40>"},
    {"PM not a number", BC780XLT, [](ScannerLink& l) { l.ProgramChannelFrequency(2, "abc", false); },
     "PM002 \r<r40>"},
    {"receive mode", BC780XLT, [](ScannerLink& l) { l.SetReceiveMode("FM"); }, "RM FM\r<r5>"},
    {"delay switch", BC895XLT, [](ScannerLink& l) { l.SetDelaySwitch(true); }, "DLN\r"},
    {"delay on, amount 0", BC780XLT, [](ScannerLink& l) { l.SetDelay(true, 0); }, "DLF\r<r5>"},
    {"delay on, -10", BC780XLT, [](ScannerLink& l) { l.SetDelay(true, -10); }, "DLN -10\r<r5>"},
    {"delay off keeps amount", BC780XLT, [](ScannerLink& l) { l.SetDelay(false, 2); }, "DLF +2\r<r5>"},
    {"delay endless", BC780XLT, [](ScannerLink& l) { l.SetDelay(true, 999); }, "DLN +-\r<r5>"},
    {"delay amount not in table", BC780XLT, [](ScannerLink& l) { l.SetDelay(true, 3); }, "DLN\r<r5>"},
    {"attenuator", BC780XLT, [](ScannerLink& l) { l.SetAttenuator(true); }, "ATN\r<r5>"},
    {"tape", BC780XLT, [](ScannerLink& l) { l.SetTapeSwitch(false); }, "ARF\r<r5>"},
    {"channel lockout", BC780XLT, [](ScannerLink& l) { l.SetChannelLockout(true); }, "LON\r<r5>"},
    {"channel beep", BC780XLT, [](ScannerLink& l) { l.SetChannelBeepAlert(5, true); }, "BAN C 005\r<r12>"},
    {"tone BC780", BC780XLT, [](ScannerLink& l) { l.SetTone(5, false); }, "CS005\r<r5>"},
    {"tone BC895", BC895XLT, [](ScannerLink& l) { l.SetTone(5, false); }, "CS05\r<r5>"},
    {"tone locked BC780", BC780XLT, [](ScannerLink& l) { l.SetTone(12, true); }, "CS012L\r<r5>"},
    {"tone 3 digits", BC250Family, [](ScannerLink& l) { l.SetTone(120, false); }, "CS120\r<r5>"},
    {"step 12.5", BC780XLT, [](ScannerLink& l) { l.SetStepSize("0.0125"); }, "<r5>ST 12.5K\r<r4>"},
    {"step auto", BC780XLT, [](ScannerLink& l) { l.SetStepSize("0"); }, "<r5>ST AUTO\r<r4>"},
    {"step unknown", BC780XLT, [](ScannerLink& l) { l.SetStepSize("0.0625"); }, "<r5>ST \r<r4>"},
    {"bank priority", BC780XLT, [](ScannerLink& l) { l.SetBankPriorityChannel(57, QLatin1Char('B')); },
     "PC B057\r<r5>"},
    {"ID switch", BC780XLT, [](ScannerLink& l) { l.SetIdSwitch(false); }, "IDF\r<r5>"},
    {"QU switch", BC780XLT, [](ScannerLink& l) { l.SetQuSwitch(false); }, "QUF\r<r5>"},
    {"read receive mode", BC780XLT, [](ScannerLink& l) { l.ReadReceiveMode(); }, "RM\r<r8>"},
    {"read delay", BC780XLT, [](ScannerLink& l) { l.ReadDelay(); }, "DL\r<r8>"},
    {"read step", BC780XLT, [](ScannerLink& l) { l.ReadStepSize(); }, "ST\r<r12>"},
    {"read tone", BC780XLT, [](ScannerLink& l) { l.ReadTone(); }, "CS\r<r9>"},
    {"read channel beep", BC780XLT, [](ScannerLink& l) { l.ReadChannelBeepAlert(3); }, "BA C 003\r<r12>"},
    {"read bank priority", BC780XLT, [](ScannerLink& l) { l.ReadBankPriorityChannel(QLatin1Char('C')); },
     "PC C\r<r10>"},
    {"BC245 channel bank", BC245XLT, [](ScannerLink& l) { l.SelectChannelBankBC245(QLatin1Char('3')); },
     "MA001\r<r255>KEY13H\r<r50>KEY02 3\r<r5><r5>KEY04\r"},
    {"Pro-2052 channel bank 14", Pro2052, [](ScannerLink& l) { l.SelectChannelBankPro2052(14); },
     "MA001\r<r100>KEY13H\r<r20>KEY14\r<r5>KEY02 4\r<r5><r5>KEY04\r"},
    {"channel bank key 10", Pro2052, [](ScannerLink& l) { l.SelectChannelBankKey(10); }, "KEY02 0\r<r5>"},
    // alpha tags (alignment is set per case below through the tag text's case name)
    {"channel tag", BC780XLT, [](ScannerLink& l) { l.SetChannelAlphaTag(12, "POLICE"); },
     "TA C 012 POLICE\r"},
    {"channel tag centred", BC780XLT,
     [](ScannerLink& l) {
         l.setAlignment(1);
         l.SetChannelAlphaTag(12, "ABCDEFGHIJ");
     },
     "TA C 012    ABCDEFGHIJ\r"},
    {"tag right", BC780XLT,
     [](ScannerLink& l) {
         l.setAlignment(2);
         l.SetBankAlphaTag("ABCDEFGHIJ", QLatin1Char('B'));
     },
     "TA B B       ABCDEFGHIJ\r<r10>"},
    {"16 characters right", BC780XLT,
     [](ScannerLink& l) {
         l.setAlignment(2);
         l.SetBankAlphaTag("ABCDEFGHIJKLMNOP", QLatin1Char('B'));
     },
     "TA B B ABCDEFGHIJKLMNOP\r<r10>"},
    {"scan-list tag", BC780XLT,
     [](ScannerLink& l) { l.SetScanListAlphaTag(QLatin1Char('A'), QLatin1Char('C'), " "); },
     "TA L A C  \r<r10>"},
    {"ID tag BC250 slot 10", BC250Family,
     [](ScannerLink& l) { l.SetIdAlphaTag(QLatin1Char('A'), QLatin1Char('B'), 10, "T"); },
     "TA I A B0 T\r<r15>"},
    {"ID tag BC780 slot 11", BC780XLT,
     [](ScannerLink& l) { l.SetIdAlphaTag(QLatin1Char('A'), QLatin1Char('B'), 11, "T"); },
     "TA I A B11 T\r<r10>"},
    {"search tag", BC780XLT, [](ScannerLink& l) { l.SetSearchAlphaTag(QLatin1Char('C'), "AIR"); },
     "TA S C AIR\r<r10>"},
    {"read channel tag", BC780XLT, [](ScannerLink& l) { l.ReadChannelAlphaTag(12); }, "TA C 012\r<r50>"},
    {"read bank tag", BC780XLT, [](ScannerLink& l) { l.ReadBankAlphaTag(QLatin1Char('A')); },
     "TA B A\r<r40>"},
    {"read list tag", BC780XLT,
     [](ScannerLink& l) { l.ReadScanListAlphaTag(QLatin1Char('A'), QLatin1Char('B')); }, "TA L A B\r<r30>"},
    {"read ID tag", BC780XLT, [](ScannerLink& l) { l.ReadIdAlphaTag(QLatin1Char('A'), QLatin1Char('B'), 1); },
     "TA I A B1\r<r30>"},
    {"read search tag", BC780XLT, [](ScannerLink& l) { l.ReadSearchAlphaTag(QLatin1Char('1')); },
     "TA S 1\r<r30>"},
    // search ranges
    {"read search range", BC780XLT, [](ScannerLink& l) { l.ReadSearchRange(QLatin1Char('A')); },
     "CB A\r<r5>LL A\r<r15>LU A\r<r15>RM\r<r8>ST\r<r12>"},
    {"write search range", BC780XLT,
     [](ScannerLink& l) { l.WriteSearchRange(QLatin1Char('A'), "851.0", "869.0", "NFM", "12.5K"); },
     "CB A\r<r5>ST 12.5K\r<r12>LL08510000 A\r<r15>LU08690000 A\r<r15>RM NFM\r<r8>ST 12.5K\r<r12>"},
    // talkgroups and scan lists
    {"TG slot 10", BC780XLT,
     [](ScannerLink& l) { l.SetTalkgroupId(QLatin1Char('A'), QLatin1Char('B'), 10, "012345"); },
     "TG A B0 012345\r"},
    {"TG slot 11 sends nothing", BC780XLT,
     [](ScannerLink& l) { l.SetTalkgroupId(QLatin1Char('A'), QLatin1Char('B'), 11, "012345"); }, ""},
    {"IC BC250", BC250Family, [](ScannerLink& l) { l.SetIdChannel(QLatin1Char('A'), 3, "012345"); },
     "IC A3 012345\r<r15>"},
    {"IC others", BC895XLT, [](ScannerLink& l) { l.SetIdChannel(QLatin1Char('A'), 3, "012345"); },
     "IC A3 012345\r<r10>"},
    {"keypad ID with dash", BC895XLT,
     [](ScannerLink& l) { l.EnterIdByKeypad(QLatin1Char('A'), 1, "02-051"); },
     "IC A1\rKEY02 0\r<r10>KEY02 2\r<r10>KEY03\r<r10>KEY02 0\r<r10>KEY02 5\r<r10>KEY02 1\r<r10>KEY04\r<r10>"},
    {"keypad ID drops first digit", BC895XLT,
     [](ScannerLink& l) { l.EnterIdByKeypad(QLatin1Char('A'), 2, "012345"); },
     "IC A2\rKEY02 1\r<r10>KEY02 2\r<r10>KEY02 3\r<r10>KEY02 4\r<r10>KEY02 5\r<r10>KEY04\r<r10>"},
    {"keypad clear of slot 10", BC780XLT,
     [](ScannerLink& l) { l.ProgramIdByKeypad(QLatin1Char('B'), 10, "000000000"); },
     "IC B0\rKEY02 0\r<r10>KEY02 0\r<r10>KEY04\r<r10>IC B0 000000000\r"},
    {"keypad slot outside", BC780XLT, [](ScannerLink& l) { l.ProgramIdByKeypad(QLatin1Char('B'), 12, "1"); },
     ""},
    {"priority", BC780XLT, [](ScannerLink& l) { l.SetPriorityId(QLatin1Char('C'), 3); }, "PI C3\r<r15>"},
    {"priority slot 10", BC780XLT, [](ScannerLink& l) { l.SetPriorityId(QLatin1Char('C'), 10); },
     "PI C0\r<r15>"},
    {"priority any number", BC780XLT, [](ScannerLink& l) { l.SetPriorityId(QLatin1Char('C'), 12); },
     "PI C12\r<r15>"},
    {"ID beep on", BC780XLT,
     [](ScannerLink& l) { l.SetIdBeepAlert(QLatin1Char('A'), QLatin1Char('B'), 1, true); },
     "BAN I A B1\r<r20>"},
    {"ID beep off", BC780XLT,
     [](ScannerLink& l) { l.SetIdBeepAlert(QLatin1Char('A'), QLatin1Char('B'), 10, false); },
     "BAF I A B0\r<r20>"},
    {"lock out", BC780XLT, [](ScannerLink& l) { l.SetIdLockout("012345", true); }, "ILR 012345\r<r10>"},
    {"unlock", BC780XLT, [](ScannerLink& l) { l.SetIdLockout("02-051", false); }, "ILD 02-051\r<r10>"},
    {"enabled lists digits", BC780XLT, [](ScannerLink& l) { l.SetEnabledScanLists("1357"); },
     "IS ACEG\r<r50>"},
    {"enabled lists mixed", BC780XLT, [](ScannerLink& l) { l.SetEnabledScanLists("ABC0"); },
     "IS ABCJ\r<r50>"},
    {"enabled lists cut at 31", BC780XLT,
     [](ScannerLink& l) { l.SetEnabledScanLists(QString(40, QLatin1Char('1'))); },
     "IS AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r<r50>"},
    {"read IC", BC780XLT, [](ScannerLink& l) { l.ReadIdChannel(QLatin1Char('A'), 1); }, "IC A1\r<r30>"},
    {"read TG", BC780XLT, [](ScannerLink& l) { l.ReadTalkgroupId(QLatin1Char('A'), QLatin1Char('B'), 10); },
     "TG A B0\r<r20>"},
    {"read TG slot outside", BC780XLT,
     [](ScannerLink& l) { l.ReadTalkgroupId(QLatin1Char('A'), QLatin1Char('B'), 11); }, ""},
    {"read priority", BC780XLT, [](ScannerLink& l) { l.ReadPriorityId(QLatin1Char('C')); }, "PI C\r<r15>"},
    {"read ID beep", BC780XLT,
     [](ScannerLink& l) { l.ReadIdBeepAlert(QLatin1Char('A'), QLatin1Char('B'), 1); }, "BA I A B1\r<r13>"},
};

class CommandBytes : public ::testing::Test {
  protected:
    test::ScriptedTransport transport;
    core::ScriptedPrompter prompter;
    ScannerLink link{transport, prompter};

    // The transcript in the standard timing, whose reads the cases state. The same operation in the
    // fast timing, against the same replies, must put exactly the same bytes on the line.
    QByteArray run(int model, const std::function<void(ScannerLink&)>& op, bool open = true) {
        const auto answers = transport.answers;
        const QByteArray standard = runIn(LinkTiming::Standard, model, op, open);
        transport.answers = answers;
        const QByteArray fast = runIn(LinkTiming::Fast, model, op, open);
        EXPECT_EQ(fast, withoutReads(standard));
        return standard;
    }

  private:
    QByteArray runIn(LinkTiming timing, int model, const std::function<void(ScannerLink&)>& op, bool open) {
        link.setTiming(timing);
        link.setModel(model);
        if (open) link.OpenScannerPort();
        transport.transcript.clear();
        op(link);
        link.CloseScannerPort();
        return transport.transcript;
    }
    static QByteArray withoutReads(QByteArray transcript) {
        for (qsizetype at; (at = transcript.indexOf("<r")) >= 0;)
            transcript.remove(at, transcript.indexOf('>', at) - at + 1);
        return transcript;
    }
};

TEST_F(CommandBytes, EveryOperation) {
    for (const auto& c : kCases) {
        link.setAlignment(0);
        EXPECT_EQ(run(c.model, c.op), QByteArray(c.expected)) << c.what;
    }
}

TEST_F(CommandBytes, NothingGoesOutWhileThePortIsClosed) {
    for (const auto& c : kCases)
        EXPECT_EQ(run(c.model, c.op, false), QByteArray()) << c.what;
    EXPECT_FALSE(link.WaitForTrunkModeBC780());
    EXPECT_EQ(link.ReadChannel(1).tone, -1);
    EXPECT_EQ(link.ReadDelay(), 2);
    EXPECT_EQ(link.ReadStepSize(), "0.0");
    EXPECT_EQ(link.ReadSearchRange(QLatin1Char('A')).step, "0.0");
    EXPECT_EQ(transport.transcript, QByteArray());
}

TEST_F(CommandBytes, ReadsWaitFiftyMillisecondsPlusFivePerByte) {
    link.setTiming(LinkTiming::Standard);
    link.OpenScannerPort();
    transport.readTimeouts.clear();
    link.ReadReply(35);
    link.DrainReply(256);
    EXPECT_EQ(transport.readTimeouts, (QList<int>{225, 1330}));
}

TEST_F(CommandBytes, ReadChannelReadsAgainAfterAShortReply) {
    transport.answer("MA012", {"NG\r"});
    EXPECT_EQ(run(BC780XLT, [](ScannerLink& l) { l.ReadChannel(12); }), QByteArray("MA012\r<r35><r35>"));
    transport.answer("MA012", {"C012 F08510125 TN DF LF AF RF N000\r"});
    EXPECT_EQ(run(BC780XLT, [](ScannerLink& l) { l.ReadChannel(12); }), QByteArray("MA012\r<r35>"));
}

// Operations whose next command depends on a reply.
struct ReplyCase {
    const char* what;
    int model;
    std::vector<std::pair<QByteArray, QByteArray>> answers;
    std::function<void(ScannerLink&)> op;
    const char* expected;
};

TEST_F(CommandBytes, SequencesThatFollowTheScannersReplies) {
    const auto manual = [](ScannerLink& l) { l.EnterManualMode(); };
    const ReplyCase cases[] = {
        {"BC245 in trunk mode MD12 leaves it",
         BC245XLT,
         {{"MD", "MD12\r"}},
         manual,
         "MD\r<r256>KEY13\r<r5>KEY01\r<r5>"},
        {"BC895 does not count MD12", BC895XLT, {{"MD", "MD12\r"}}, manual, "MD\r<r256>MD\r<r5>KEY01\r<r5>"},
        {"BC895 MD08", BC895XLT, {{"MD", "MD08\r"}}, manual, "MD\r<r256>KEY13\r<r5>KEY01\r<r5>"},
        {"Pro-2052 MD20", Pro2052, {{"MD", "MD20\r"}}, manual, "MD\r<r256>KEY13\r<r5>KEY01\r<r5>"},
        {"Pro-2052 MD21", Pro2052, {{"MD", "MD21\r"}}, manual, "MD\r<r256>MD\r<r5>KEY01\r<r5>"},
        {"BC780 trunk indicator on",
         BC780XLT,
         {{"LCD TRUNK", "TRUNK +\r"}},
         manual,
         "MD\r<r256>LCD TRUNK\r<r255>KEY13\r<r5>KEY01\r<r5>"},
        {"BC780 trunk indicator off",
         BC780XLT,
         {{"LCD TRUNK", "TRUNK -\r"}},
         manual,
         "MD\r<r256>LCD TRUNK\r<r255>LCD TRUNK\r<r5>KEY01\r<r5>"},
        {"BC250 always MA001", BC250Family, {{"MD", "MD12\r"}}, manual, "MD\r<r256>MA001\r<r5>"},
        {"BC245 bank 10 in trunk mode, bank key again after MD08",
         BC245XLT,
         {{"MD", "MD10\r"}, {"MD", "MD08\r"}},
         [](ScannerLink& l) {
             l.ProgramTrunkSystemBC245(QLatin1Char('J'), QLatin1Char('0'), 7, true, kBlocks);
         },
         "TR J\r<r5>MD\r<r10>KEY13\rKEY13H\r<r10>KEY02 0\r<r5><r10>KEY04\r<r10>MD\r<r10>KEY02 0\r<r5>"},
        {"BC245 type I fleet map outside trunk mode",
         BC245XLT,
         {{"MD", "MD02\r"}},
         [](ScannerLink& l) {
             l.ProgramTrunkSystemBC245(QLatin1Char('A'), QLatin1Char('1'), 1, true, kBlocks);
         },
         "TR A 1\r<r5>FB A 0 03\rFB A 1 12\rFB A 2 00\rFB A 3 04\rFB A 4 04\rFB A 5 04\rFB A 6 04\rFB A 7 "
         "04\r"
         "MD\r<r10>KEY13H\r<r10>KEY02 1\r<r5><r10>KEY04\r<r10>MD\r<r10>"},
        {"Pro-2052 type I in bank 12",
         Pro2052,
         {{"MD", "MD10\r"}},
         [](ScannerLink& l) { l.ProgramTrunkSystemPro2052(12, 1, true, kBlocks); },
         "<r10>MA001\r<r50>TR L 1\r<r5>FB L 0 03<r10>\rFB L 1 12<r10>\rFB L 2 00<r10>\rFB L 3 04<r10>\r"
         "FB L 4 04<r10>\rFB L 5 04<r10>\rFB L 6 04<r10>\rFB L 7 04<r10>\rMD\r<r10>KEY13\rKEY13H\r"
         "KEY14\r<r10>KEY02 2\r<r5>KEY04\r<r10>KEY09\r<r10>MD\r<r10>"},
        {"BC780 reads the type and fleet map of its bank",
         BC780XLT,
         {{"TB B", "TB B TYPE1\r"}},
         [](ScannerLink& l) { l.ReadTrunkType(QLatin1Char('B')); },
         "<r20>TB B\r<r20>FB B 0\r<r10>FB B 1\r<r10>FB B 2\r<r10>FB B 3\r<r10>FB B 4\r<r10>FB B 5\r<r10>"
         "FB B 6\r<r10>FB B 7\r<r10>"},
        {"others read the type of the current bank",
         BC245XLT,
         {{"TB", "TB A E2-800\r"}},
         [](ScannerLink& l) { l.ReadTrunkType(QLatin1Char('A')); },
         "<r20>TB\r<r20>"},
        {"search mode out of trunk",
         BC780XLT,
         {{"MD", "NG\r"}, {"LCD TRUNK", "TRUNK +\r"}},
         [](ScannerLink& l) { l.EnterSearchMode(); },
         "<r50>MD\r<r5>KEY11\r<r5>LCD TRUNK\r<r10>KEY13\r<r5>KEY09\r"},
        {"search mode already manual",
         BC780XLT,
         {{"MD", "MD02\r"}, {"LCD TRUNK", "TRUNK -\r"}},
         [](ScannerLink& l) { l.EnterSearchMode(); },
         "<r50>MD\r<r5>LCD TRUNK\r<r10>KEY09\r"},
    };
    for (const auto& c : cases) {
        transport.answers.clear();
        for (const auto& [command, reply] : c.answers)
            transport.answers[command].push_back(reply);
        EXPECT_EQ(run(c.model, c.op), QByteArray(c.expected)) << c.what;
    }
}

} // namespace
} // namespace qv::scanner
