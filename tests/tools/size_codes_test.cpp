// The size code helper's readings of one ID under the twelve Type I size codes.
#include "tools/size_codes.h"

#include <gtest/gtest.h>

using namespace qv::tools;

TEST(SizeCodes, ReadingsOfAnId) {
    struct Case {
        int32_t id;
        int sizeCode;
        const char* caption;
        bool red;
    } cases[] = {
        {100, 1, "001-02", false},   {100, 4, "000-00", true},     {100, 5, "000-03", false},
        {8192, 12, "000-08", false}, {8192, 1, "100-00", true},    {8192, 11, "100-00", true},
        {16384, 12, "200-00", true}, {8191, 1, "0127-03", false},  {24576, 12, "200-08", false},
        {0, 7, "000-00", true},      {65535, 12, "600-15", false}, {819200, 3, "10000-00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " under " + std::to_string(c.sizeCode));
        const SizeCodeCell& cell = readUnderSizeCodes(c.id).cells[size_t(c.sizeCode - 1)];
        EXPECT_EQ(cell.caption, c.caption);
        EXPECT_EQ(cell.red, c.red);
    }
}

TEST(SizeCodes, IdColourAndRangeEnds) {
    EXPECT_TRUE(readUnderSizeCodes(48).idGreen);
    EXPECT_TRUE(readUnderSizeCodes(16).idGreen);
    EXPECT_FALSE(readUnderSizeCodes(40).idGreen);
    EXPECT_FALSE(readUnderSizeCodes(0).idGreen);
    // The ends of the 32-bit range compute without overflow.
    const auto high = readUnderSizeCodes(2147483647);
    EXPECT_EQ(high.cells[0].caption, "262143127-03");
    EXPECT_FALSE(high.idGreen);
    EXPECT_TRUE(readUnderSizeCodes(-16).idGreen);
    const auto low = readUnderSizeCodes(-2147483647 - 1);
    EXPECT_EQ(low.cells[0].caption, "-26214400-00");
    EXPECT_FALSE(low.idGreen);
}
