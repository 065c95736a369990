// Reply parsing and field building, with the edge cases each reply form has.
#include "qstring_printer.h"

#include "scanner/command_text.h"
#include "scanner/reply_parsers.h"

#include <gtest/gtest.h>

namespace qv::scanner {
namespace {

template <typename T> struct Row {
    const char* input;
    T expected;
};

template <typename T, typename F> void expectRows(std::initializer_list<Row<T>> rows, F parse) {
    for (const auto& r : rows)
        EXPECT_EQ(parse(QString::fromLatin1(r.input)), r.expected) << '"' << r.input << '"';
}

TEST(ReplyParsers, IdentificationAndVersion) {
    expectRows<QString>({{"SI BC785D,1.02\r", "BC785D"},
                         {"SI BC780XLT\r", "BC780XLT"},
                         {"BC245XLT,1.0\r", "BC245XLT"},
                         {"ERR\r", "ERR"},
                         {"", ""}},
                        scannerModelName);
    expectRows<QString>({{"VR1.02\r", "1.02"}, {"xxVR1.0\rjunk", "1.0"}, {"NG\r", ""}, {"", ""}},
                        versionText);
    expectRows<QString>(
        {{"SI BC785D,1.02\r", "BC785D,1.02"}, {"OKSI BC780XLT\rMORE", "BC780XLT"}, {"SI", ""}, {"NG\r", ""}},
        informationText);
}

TEST(ReplyParsers, ModeNumbers) {
    expectRows<int>({{"MD09\r", 9}, {"MD10", 10}, {"MD1\r", -1}, {"XMD09", -1}, {"MDAB", -1}, {"", -1}},
                    modeNumber);
    EXPECT_TRUE(modeIn("MD12\r", 9, 12));
    EXPECT_FALSE(modeIn("MD13\r", 9, 12));
    EXPECT_FALSE(modeIn("NG\r", -1, -1));
}

TEST(ReplyParsers, TrunkTypeAndFleetMap) {
    expectRows<int>({{"TB A TYPE1\r", 1},
                     {"TB A E2-800", 2},
                     {"TB A E2-900", 3},
                     {"TB A E2-UHF", 4},
                     {"TB A E2-VHI", 5},
                     {"TB A EDCS WIDE", 6},
                     {"TB A EDACS\r", 6},
                     {"TB A EDACS WIDE", 0},
                     {"TB A EDCS NARROW", 7},
                     {"TB A LTR", 8},
                     {"TB A e2-800", 0},
                     {"LTR", 8},
                     {"", 0}},
                    trunkType);
    expectRows<int>({{"FB A 0 03\r", 3}, {"FB A 7 12", 12}, {"FB A 0 X", 0}, {"NG\r", 0}, {"", 0}},
                    blockSizeCode);
}

TEST(ReplyParsers, ChannelReply) {
    struct Case {
        int model;
        const char* reply;
        const char* frequency;
        bool trunk, delay, lockout, attenuator, record;
        int tone;
    };
    const Case cases[] = {
        {3, "C001 F08510125 TN DF LF AF RF N012\r", "851.0125", true, false, false, false, false, 12},
        {4, "C000 F01510000 TF DN LN AN RN N120", "151.0000", false, true, true, true, true, 120},
        // The BC895XLT's line: a two-digit tone, 33 characters before the CR.
        {0, "C030 F04650000 TF DF LF AF RF N39\r", "465.0000", false, false, false, false, false, 39},
        {0, "C030 F04650000 TN DN LN AN RN N67\r", "465.0000", true, true, true, true, true, 67},
        {0, "C030 F04650000 TF DF LF AF RF N112\r", "465.0000", false, false, false, false, false, 112},
        {1, "C030 F04650000 TF DF LF AF RF N000", "465.0000", false, false, false, false, false, 0},
        {3, "C001 F00000000 TF DF LF AF RF N000", "000.0000", false, false, false, false, false, 0},
        {3, "C001 F08510125 TN DF LF AF RF NXYZ", "851.0125", true, false, false, false, false, -1},
        // Too short: nothing read. The same 33 characters without their CR are a line cut short.
        {0, "C030 F04650000 TF DF LF AF RF N39", "", false, false, false, false, false, -1},
        {3, "C001 F08510125 TN DF LF AF RF N0\r", "", false, false, false, false, false, -1},
        {3, "NG\r", "", false, false, false, false, false, -1},
        // No R at all: no tone.
        {3, "C001 F08510125 TN DF LF AF XX N0123", "851.0125", true, false, false, false, false, -1},
    };
    for (const auto& c : cases) {
        const ChannelReading r = channelReading(QString::fromLatin1(c.reply), modelTraits(c.model));
        EXPECT_EQ(r.frequency, c.frequency) << c.reply;
        EXPECT_EQ(r.trunk, c.trunk) << c.reply;
        EXPECT_EQ(r.delay, c.delay) << c.reply;
        EXPECT_EQ(r.lockout, c.lockout) << c.reply;
        EXPECT_EQ(r.attenuator, c.attenuator) << c.reply;
        EXPECT_EQ(r.record, c.record) << c.reply;
        EXPECT_EQ(r.tone, c.tone) << c.reply;
    }
}

TEST(ReplyParsers, ChannelSettings) {
    expectRows<QString>({{"RM NFM\r", "NFM"},
                         {"RM FM\r", "FM"},
                         {"RM WFMX\r", "WFM"},
                         {"RM FM", ""},
                         {"RMNFM\r", ""},
                         {"NG\r", ""},
                         {"", ""}},
                        receiveMode);
    expectRows<int>({{"DLN +2\r", 2},
                     {"DLN -10\r", -10},
                     {"DLF +4", 4},
                     {"DLN +-\r", 999},
                     {"DLN ++\r", 2},
                     {"DLN\r", 2},
                     {"DLN 5", 2},
                     {"", 2}},
                    delayAmount);
    expectRows<QString>({{"ST 12.5K\r", "   0.0125"},
                         {"ST 100K", "   0.1000"},
                         {"ST AUTO\r", "0.0"},
                         {"ST 5K\r", "   0.0050"},
                         {"ST 5\r", "0.0"},
                         {"ST\r", "0.0"},
                         {"ST inf", "0.0"},
                         {"", "0.0"}},
                        stepText);
    expectRows<QString>({{"ST 12.5K\r", "0.0125"}, {"ST 100K", "0.1000"}, {"ST AUTO", "0.0"}},
                        searchStepText);
    expectRows<int>({{"CS012\r", 12}, {"CS012L\r", -12}, {"CS05", 5}, {"CSABC", 0}, {"NG\r", -1}, {"", -1}},
                    toneIndex);
    expectRows<bool>({{"BAN C 001\r", true}, {"BAF C 001", false}, {"BA", false}, {"", false}},
                     thirdCharacterIsN);
    expectRows<int>({{"PC B057\r", 57}, {"OKPC A000", 0}, {"PC A", -1}, {"NG\r", -1}, {"", -1}},
                    bankPriorityChannel);
}

TEST(ReplyParsers, AlphaTags) {
    expectRows<QString>({{"TA C 012 POLICE DISPATCH1\r", "POLICE DISPATCH1"},
                         {"TA C 012    CENTRED\r", "CENTRED"},
                         {"TA C 012 A TAG LONGER THAN SIXTEEN", "A TAG LONGER THA"},
                         {"TA C 012\r", ""},
                         {"XX C 012 NOT A TAG REPLY", ""},
                         {"", ""}},
                        channelTag);
    expectRows<QString>(
        {{"TA B A FIRE\r", "FIRE"}, {"TA B A                 \r", ""}, {"OKTA B A EMS", "EMS"}, {"NG\r", ""}},
        bankTag);
    expectRows<QString>({{"TA L A B  DISPATCH\r", "DISPATCH"}, {"TA L A B  \r", ""}}, scanListTag);
    expectRows<QString>({{"TA I A B1 ENGINE 5\r", "ENGINE 5"}, {"NG\r", ""}}, idTag);
    expectRows<QString>({{"TA S C AIR\r", "AIR"}, {"TA S C ", ""}}, searchTag);
}

TEST(ReplyParsers, SearchLimits) {
    expectRows<QString>({{"LL04060000\r", "   406.0000"},
                         {"LU08510125", "   851.0125"},
                         {"OKLL00465000", "    46.5000"},
                         {"LLXYZ\r", ""},
                         {"NG\r", ""},
                         {"", ""}},
                        limitText);
}

TEST(ReplyParsers, TalkgroupIds) {
    expectRows<QString>({{"IC A1 012345\r", "12345"},
                         {"IC A1 02-051", "02-051"},
                         {"IC A1 000000", "000000"},
                         {"OKIC A1 000123", "123"},
                         {"IC A1 ", ""},
                         {"NG\r", ""},
                         {"", ""}},
                        idChannelId);
    expectRows<QString>({{"TG A B1 000123\r", "123"},
                         {"TG A B1 02-051", "02-051"},
                         {"TG A B1 ------", "------"},
                         {"TG A B1", ""},
                         {"NG", ""}},
                        talkgroupId);
    expectRows<int>({{"PI A3\r", 3}, {"PI A0", 0}, {"PI A", -1}, {"PI AX", -1}, {"NG\r", -1}},
                    priorityIdSlot);
}

TEST(CommandText, Fields) {
    EXPECT_EQ(channelNumberText(7), "007");
    EXPECT_EQ(channelNumberText(1000), "000");
    EXPECT_EQ(channelNumberText(1234), "1234");
    expectRows<QString>({{"  851.01250", "08510125"},
                         {"   46.50000", "00465000"},
                         {"    5.00000", "00050000"},
                         {" 1240.00000", "12400000"},
                         {"10000.00000", ""},
                         {"   -1.00000", ""},
                         {"abc", ""}},
                        frequencyField);
    expectRows<QString>({{"851.0", "08510000"}, {"  406.0000", "04060000"}, {"x", ""}}, limitField);
    expectRows<QString>({{"0", "AUTO"},
                         {"0.005", "5K"},
                         {"0.0075", "7.5K"},
                         {"0.01", "10K"},
                         {"0.0125", "12.5K"},
                         {"0.025", "25K"},
                         {"0.05", "50K"},
                         {"0.1", "100K"},
                         {"0.10", ""},
                         {"0.0625", ""}},
                        stepCode);
    EXPECT_EQ(sizeCodeText(3), "03");
    EXPECT_EQ(sizeCodeText(12), "12");
    EXPECT_EQ(alignedTag("ABCDEFGHIJ", 1), "   ABCDEFGHIJ");
    EXPECT_EQ(alignedTag("ABCDEFGHIJK", 1), "  ABCDEFGHIJK"); // 5 div 2
    EXPECT_EQ(alignedTag("ABC", 0), "ABC");
    EXPECT_EQ(alignedTag(QString(17, QLatin1Char('X')), 2), QString(17, QLatin1Char('X')));
    EXPECT_EQ(baseText(406.125), "406.1250");
    EXPECT_EQ(baseText(46.125), " 46.1250");
    EXPECT_EQ(offsetText(12.5), "   0.0125");
    EXPECT_EQ(offsetText(-0.5), "  -0.5000");
}

TEST(CommandText, KeyedIds) {
    struct Case {
        const char* id;
        bool dropFirstWhenDash;
        const char* keyed;
    };
    const Case cases[] = {
        {"012345", false, "12345"}, {"001234", false, "01234"}, {"02-051", false, "02-051"},
        {"000000000", false, "00"}, {"000000000", true, "00"},  {"02-051", true, "2-051"},
        {"065535", false, "65535"}, {"0000001", false, "01"},   {"7", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyedIdText(c.id, c.dropFirstWhenDash), c.keyed) << c.id;
}

} // namespace
} // namespace qv::scanner
