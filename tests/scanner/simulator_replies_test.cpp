// The simulator's replies, byte for byte with their CR, one literal per command and model: what a
// scanner of each model sends, written from the scanners' documented reply forms. A reply padded
// or reshaped to suit the program's parsers fails here.
#include "sim/serial_line.h"

#include <gtest/gtest.h>

#include <array>

namespace qv::sim {
namespace {

// The models in the order of the columns below.
constexpr std::array<int, 5> kModels{BC895XLT, BC245XLT, Pro2052, BC780XLT, BC250Family};

struct Exchange {
    const char* command;
    std::array<const char*, 5> replies; // BC895XLT, BC245XLT, PRO2052, BC780XLT, BC785D
};

// Sent in this order to a scanner fresh from the box (every channel empty, scan mode).
const Exchange kExchanges[] = {
    {"SI", {"ERR\r", "SI BC245XLT,1.02\r", "SI PRO2052,1.02\r", "SI BC780XLT,1.02\r", "SI BC785D,1.02\r"}},
    {"VR", {"ERR\r", "VR1.02\r", "VR1.02\r", "VR1.02\r", "VR1.02\r"}},
    {"MD", {"MD01\r", "MD01\r", "MD01\r", "MD01\r", "MD01\r"}},
    {"QUF", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"IDF", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    // The channel that manual mode is entered with answers with its line; the BC250 family gives a
    // bare OK to the "MA" that enters manual mode and to the one after a "PM".
    {"MA001",
     {"C001 F00000000 TF DF LF AF RF N00\r", "C001 F00000000 TF DF LF AF RF N000\r",
      "C001 F00000000 TF DF LF AF RF N000\r", "C001 F00000000 TF DF LF AF RF N000\r", "OK\r"}},
    {"MD", {"MD02\r", "MD02\r", "MD02\r", "MD02\r", "MD02\r"}},
    {"PM007 01510000", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"PM008T08510125", {"NG\r", "NG\r", "NG\r", "OK\r", "OK\r"}},
    {"MA007",
     {"C007 F01510000 TF DF LF AF RF N00\r", "C007 F01510000 TF DF LF AF RF N000\r",
      "C007 F01510000 TF DF LF AF RF N000\r", "C007 F01510000 TF DF LF AF RF N000\r", "OK\r"}},
    {"RM NFM", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"RM", {"RM NFM\r", "RM NFM\r", "RM NFM\r", "RM NFM\r", "RM NFM\r"}},
    {"DLN +2", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"DL", {"DLN\r", "DLN\r", "DLN\r", "DLN +2\r", "DLN +2\r"}},
    {"CS012L", {"OK\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"CS", {"CS12L\r", "ERR\r", "ERR\r", "CS012L\r", "CS012L\r"}},
    {"ST 12.5K", {"OK\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"ST", {"ST 12.5K\r", "ERR\r", "ERR\r", "ST 12.5K\r", "ST 12.5K\r"}},
    {"ATN", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"AT", {"ATN\r", "ATN\r", "ATN\r", "ATN\r", "ATN\r"}},
    {"ARN", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"AR", {"ARN\r", "ARN\r", "ARN\r", "ARN\r", "ARN\r"}},
    {"LON", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"LO", {"LON\r", "LON\r", "LON\r", "LON\r", "LON\r"}},
    // The channel line: the BC895XLT closes it with a two-digit tone, 33 characters before the CR;
    // the others with three digits.
    {"MA007",
     {"C007 F01510000 TF DN LN AN RN N12\r", "C007 F01510000 TF DN LN AN RN N000\r",
      "C007 F01510000 TF DN LN AN RN N000\r", "C007 F01510000 TF DN LN AN RN N012\r",
      "C007 F01510000 TF DN LN AN RN N012\r"}},
    {"MA008",
     {"C008 F00000000 TF DF LF AF RF N00\r", "C008 F00000000 TF DF LF AF RF N000\r",
      "C008 F00000000 TF DF LF AF RF N000\r", "C008 F08510125 TN DF LF AF RF N000\r",
      "C008 F08510125 TN DF LF AF RF N000\r"}},
    {"BAN C 008", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"BA C 008", {"ERR\r", "ERR\r", "ERR\r", "BAN C 008\r", "BAN C 008\r"}},
    {"TA C 008 COUNTY", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"TA C 008", {"ERR\r", "ERR\r", "ERR\r", "TA C 008 COUNTY\r", "TA C 008 COUNTY\r"}},
    {"TA B A    FIRE", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"TA B A", {"ERR\r", "ERR\r", "ERR\r", "TA B A    FIRE\r", "TA B A    FIRE\r"}},
    {"PC A008", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"PC A", {"PC A008\r", "PC A008\r", "PC A008\r", "PC A008\r", "PC A008\r"}},
    // The last channel of each model, and the one past it.
    {"MA300",
     {"C300 F00000000 TF DF LF AF RF N00\r", "C300 F00000000 TF DF LF AF RF N000\r",
      "C300 F00000000 TF DF LF AF RF N000\r", "C300 F00000000 TF DF LF AF RF N000\r",
      "C300 F00000000 TF DF LF AF RF N000\r"}},
    {"MA301",
     {"NG\r", "NG\r", "C301 F00000000 TF DF LF AF RF N000\r", "C301 F00000000 TF DF LF AF RF N000\r",
      "C301 F00000000 TF DF LF AF RF N000\r"}},
    {"MA500",
     {"NG\r", "NG\r", "C500 F00000000 TF DF LF AF RF N000\r", "C500 F00000000 TF DF LF AF RF N000\r",
      "C500 F00000000 TF DF LF AF RF N000\r"}},
    {"MA000",
     {"NG\r", "NG\r", "C000 F00000000 TF DF LF AF RF N000\r", "NG\r",
      "C000 F00000000 TF DF LF AF RF N000\r"}},
    // Trunked banks: type, fleet map, base, scan lists.
    {"SB B", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"TR B 1", {"ERR\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"TBN B", {"ERR\r", "ERR\r", "ERR\r", "ERR\r", "OK\r"}},
    {"FB B 0 03", {"ERR\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"FB B 0", {"ERR\r", "FB B 0 03\r", "FB B 0 03\r", "FB B 0 03\r", "FB B 0 03\r"}},
    {"TB B", {"ERR\r", "TB B TYPE1\r", "TB B TYPE1\r", "TB B TYPE1\r", "TB B TYPE1\r"}},
    {"TR B 7", {"ERR\r", "NG\r", "NG\r", "OK\r", "OK\r"}},
    {"TB B", {"ERR\r", "TB B TYPE1\r", "TB B TYPE1\r", "TB B EDCS NARROW\r", "TB B EDCS NARROW\r"}},
    {"TR B 8", {"ERR\r", "NG\r", "NG\r", "OK\r", "NG\r"}},
    {"TR B 9", {"ERR\r", "NG\r", "NG\r", "NG\r", "OK\r"}},
    {"TB B", {"ERR\r", "TB B TYPE1\r", "TB B TYPE1\r", "TB B LTR\r", "TB B LTR\r"}},
    {"TR B 4 04061250 0125", {"ERR\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"TB", {"ERR\r", "TB B E2-UHF\r", "TB B E2-UHF\r", "TB B E2-UHF\r", "TB B E2-UHF\r"}},
    {"TG B A1 012345", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"TG B A1",
     {"TG B A1 012345\r", "TG B A1 012345\r", "TG B A1 012345\r", "TG B A1 012345\r", "TG B A1 012345\r"}},
    {"TG B C0",
     {"TG B C0 ------\r", "TG B C0 ------\r", "TG B C0 ------\r", "TG B C0 ------\r", "TG B C0 ------\r"}},
    // Five scan lists on the BC895XLT and the Pro-2052, ten on the others.
    {"TG B E1 012345", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"TG B F1 012345", {"NG\r", "OK\r", "NG\r", "OK\r", "OK\r"}},
    {"TG B J1 012345", {"NG\r", "OK\r", "NG\r", "OK\r", "OK\r"}},
    {"TG B K1 012345", {"NG\r", "NG\r", "NG\r", "NG\r", "NG\r"}},
    {"PI F1", {"ERR\r", "OK\r", "NG\r", "OK\r", "OK\r"}},
    {"TA L B A DISPATCH", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"TA L B A", {"ERR\r", "ERR\r", "ERR\r", "TA L B A DISPATCH\r", "TA L B A DISPATCH\r"}},
    {"TA I B A1 ENGINE 1", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"TA I B A1", {"ERR\r", "ERR\r", "ERR\r", "TA I B A1 ENGINE 1\r", "TA I B A1 ENGINE 1\r"}},
    {"BAN I B A1", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"BA I B A1", {"ERR\r", "ERR\r", "ERR\r", "BAN I B A1\r", "BAN I B A1\r"}},
    {"PI A1", {"ERR\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"PI A", {"ERR\r", "PI A1\r", "PI A1\r", "PI A1\r", "PI A1\r"}},
    {"PI A0", {"ERR\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"PI A", {"ERR\r", "PI A0\r", "PI A0\r", "PI A0\r", "PI A0\r"}},
    {"ILR 02-051", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"IS ACEG", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    // "IC" enters IDs in trunk tracking only.
    {"IC A2 012346", {"NG\r", "NG\r", "NG\r", "NG\r", "NG\r"}},
    // Search ranges.
    {"CB 1", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"LL04060000 1", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"LU04200000 1", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"LL 1", {"ERR\r", "ERR\r", "ERR\r", "LL04060000\r", "LL04060000\r"}},
    {"LU 1", {"ERR\r", "ERR\r", "ERR\r", "LU04200000\r", "LU04200000\r"}},
    {"TA S 1 UHF", {"ERR\r", "ERR\r", "ERR\r", "OK\r", "OK\r"}},
    {"TA S 1", {"ERR\r", "ERR\r", "ERR\r", "TA S 1 UHF\r", "TA S 1 UHF\r"}},
    // Into trunk tracking: the trunk key tracks on the older models; the BC780XLT and the BC250
    // family light the trunk indicator, and the scan key then starts tracking.
    {"KEY01", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"KEY13", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"MD", {"MD10\r", "MD10\r", "MD10\r", "MD02\r", "MD02\r"}},
    {"LCD TRUNK", {"ERR\r", "ERR\r", "ERR\r", "TRUNK +\r", "TRUNK +\r"}},
    {"KEY00", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"MD", {"MD01\r", "MD01\r", "MD01\r", "MD10\r", "MD10\r"}},
    {"IC A2 012346", {"NG\r", "NG\r", "NG\r", "OK\r", "OK\r"}},
    {"IC A2", {"NG\r", "NG\r", "NG\r", "IC A2 012346\r", "IC A2 012346\r"}},
    {"KEY13H", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"MD", {"MD03\r", "MD03\r", "MD03\r", "MD03\r", "MD03\r"}},
    {"KEY09", {"OK\r", "OK\r", "OK\r", "OK\r", "OK\r"}},
    {"MD", {"MD04\r", "MD04\r", "MD04\r", "MD04\r", "MD04\r"}},
    {"LCD POWER", {"ERR\r", "ERR\r", "ERR\r", "NG\r", "NG\r"}},
    {"XYZ", {"ERR\r", "ERR\r", "ERR\r", "ERR\r", "ERR\r"}},
};

TEST(SimulatorReplies, EveryCommandOfEveryModelByteForByte) {
    for (size_t m = 0; m < kModels.size(); ++m) {
        ScannerSimulator scanner(kModels[m]);
        SerialLine line(scanner);
        line.setLatencyMs(0);
        for (const Exchange& e : kExchanges) {
            line.hostWrite(QByteArray(e.command) + '\r', 0, line.bitsPerSecond());
            const QByteArray reply = line.take(line.pending());
            EXPECT_EQ(reply, QByteArray(e.replies[m]))
                << scanner.state().name.toStdString() << ": " << e.command;
        }
    }
}

} // namespace
} // namespace qv::sim
