// Talkgroup ID forms: the whole-integer reading, the three conversions, the converter window's
// answers and the mass change's talkgroup conversions.
#include "tools/number_converter.h"
#include "tools/talkgroup_id.h"

#include <gtest/gtest.h>

using namespace qv::tools;

TEST(WholeInteger, ReadsOnlyCompleteSigned32BitIntegers) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"42", 42},
        {" 42", 42},
        {"   -7", -7},
        {"+5", 5},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0X7fffffff", 2147483647},
        {"-$80000000", -2147483647 - 1},
        {"-0x1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
        {"99999999999999999999", std::nullopt}, // far beyond 32 bits: no wrap-around
        {"2147483648", std::nullopt},
        {"$80000000", std::nullopt},
        {"42 ", std::nullopt},
        {"4-2", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1F", std::nullopt},
        {"\t42", std::nullopt},
        {"- 4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(readWholeInteger(c.text), c.value);
    }
}

TEST(TalkgroupId, ValueToAfsAndHex) {
    struct Case {
        int32_t value;
        const char* afs;
        const char* hex;
    } cases[] = {
        {0, "00-000", "0000"},      {2047, "15-157", "07FF"},  {1234, "09-102", "04D2"},
        {70000, "02-140", "11170"}, {2048, "00-000", "0800"},  {-1, "15-157", "FFFFFFFF"},
        {255, "01-157", "00FF"},    {65535, "15-157", "FFFF"}, {-2147483647 - 1, "00-000", "80000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalToAfs(c.value), c.afs);
        EXPECT_EQ(ValueToHex(c.value), c.hex);
    }
}

TEST(TalkgroupId, AfsToValueTakesFixedCharacterPositions) {
    struct Case {
        const char* afs;
        std::optional<int32_t> value;
    } cases[] = {
        {"09-102", 1234},         {"15-157", 2047},         {"00-000", 0}, {"09/102", 1234}, // any separator
        {"17-019", 128 + 8 + 1},  // agency 17 keeps its low 4 bits, subfleet 9 its low 3
        {"09-1023", 1234},        // characters after the sixth are not looked at
        {" 9-102", 1234},         // a leading blank reads
        {"9-102", std::nullopt},  // "9-" is no integer
        {"09-10", std::nullopt},  // no subfleet
        {"09-1a2", std::nullopt}, // fleet "1a"
        {"", std::nullopt},       {"AB-CDE", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afs);
        EXPECT_EQ(AfsToValue(c.afs), c.value);
    }
}

TEST(TalkgroupId, HexToValueWrapsAt32Bits) {
    EXPECT_EQ(HexToValue("7FF"), 2047);
    EXPECT_EQ(HexToValue("7ff"), 2047);
    EXPECT_EQ(HexToValue(""), 0);
    EXPECT_EQ(HexToValue("ffffffff"), -1);
    EXPECT_EQ(HexToValue("80000000"), -2147483647 - 1);
    EXPECT_TRUE(onlyHexDigits("09afAF"));
    EXPECT_FALSE(onlyHexDigits("12g"));
    EXPECT_FALSE(onlyDecimalDigits("12a"));
    EXPECT_EQ(significantHexDigits("000000001F"), 2u);
}

TEST(NumberConverter, FillsTheOtherBoxesOrRefusesAsTheWindowDoes) {
    ConverterBoxes b{"1234", "", ""};
    EXPECT_EQ(decimalToOthers(b).outcome, ConverterStep::Filled);
    EXPECT_EQ(b.hex, "04D2");
    EXPECT_EQ(b.afs, "09-102");

    b = {"12a", "old", "old"};
    ConverterStep s = decimalToOthers(b);
    EXPECT_EQ(s.outcome, ConverterStep::Refused);
    EXPECT_EQ(s.message, "This is not a decimal number.");
    EXPECT_EQ(b.hex, "old");
    b = {"", "old", "old"};
    EXPECT_EQ(decimalToOthers(b).outcome, ConverterStep::Nothing) << "an empty box does nothing";
    b = {" 12", "old", "old"};
    EXPECT_EQ(decimalToOthers(b).outcome, ConverterStep::Refused) << "a blank is not a digit";

    b = {"", "7ff", ""};
    EXPECT_EQ(hexToOthers(b).outcome, ConverterStep::Filled);
    EXPECT_EQ(b.decimal, "2047");
    EXPECT_EQ(b.afs, "15-157");
    EXPECT_EQ(b.hex, "7ff") << "the source box keeps what was typed";
    b = {"x", "", "y"};
    EXPECT_EQ(hexToOthers(b).outcome, ConverterStep::Filled) << "an empty hexadecimal box is 0";
    EXPECT_EQ(b.decimal, "0");
    EXPECT_EQ(b.afs, "00-000");
    b = {"", "12g", ""};
    s = hexToOthers(b);
    EXPECT_EQ(s.outcome, ConverterStep::Refused);
    EXPECT_EQ(s.message, "This is not a hexadecimal number.");
    b = {"", "123456789", ""};
    EXPECT_EQ(hexToOthers(b).outcome, ConverterStep::Nothing);

    b = {"", "", "09-102"};
    EXPECT_EQ(afsToOthers(b).outcome, ConverterStep::Filled);
    EXPECT_EQ(b.decimal, "1234");
    EXPECT_EQ(b.hex, "04D2");
    b = {"d", "h", "9-102"};
    EXPECT_EQ(afsToOthers(b).outcome, ConverterStep::Nothing) << "bad AFS is ignored silently";
    EXPECT_EQ(b.decimal, "d");
}

TEST(TalkgroupConversion, EachConversionChecksItsInput) {
    using C = TalkgroupConversion;
    struct Case {
        C conversion;
        const char* talkgroup;
        std::optional<std::string> result;
    } cases[] = {
        {C::AfsToDecimal, "09-102", "1234"},
        {C::AfsToDecimal, "", std::nullopt},
        {C::AfsToDecimal, "1234", std::nullopt},
        {C::AfsToHex, "15-157", "07FF"},
        {C::DecimalToAfs, "1234", "09-102"},
        {C::DecimalToAfs, "0123", "00-153"},
        {C::DecimalToAfs, "", std::nullopt},
        {C::DecimalToAfs, "04D2", std::nullopt},
        {C::DecimalToAfs, "9999999999", std::nullopt}, // digits only, but beyond 32 bits
        {C::DecimalToHex, "70000", "11170"},
        {C::DecimalToHex, "-5", std::nullopt},
        {C::HexToAfs, "4d2", "09-102"},
        {C::HexToAfs, "", "00-000"},
        {C::HexToAfs, "09-102", std::nullopt},
        {C::HexToDecimal, "", "0"},
        {C::HexToDecimal, "FFFFFFFF", "-1"},
        {C::HexToDecimal, "00000000FF", "255"},
        {C::HexToDecimal, "100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(talkgroupConversionCaptions()[size_t(c.conversion)]) + " \"" + c.talkgroup +
                     "\"");
        EXPECT_EQ(convertTalkgroup(c.conversion, c.talkgroup), c.result);
    }
    EXPECT_STREQ(talkgroupConversionCaptions()[4], "Convert Hexadecimal  to AFS");
}
