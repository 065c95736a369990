// The Channel Manager's find expressions, and one search through the shared find code.
#include "bank_fixture.h"

#include "channels/channel_find.h"
#include "core/find_records.h"

namespace qv::channels::test {
namespace {

// Text that reads as a number also searches the frequency, so "123" gains an OR term and "eng"
// does not. Unless case matters, both the typed text and the fields are raised to upper case.
TEST(ChannelFindExpression, BuildsEachMode) {
    struct Case {
        ChannelFindCriteria c;
        const char* expected;
    };
    // The last case holds a frequency that is no number. It turns into the constant .F., which
    // matches no row, so typed text cannot bring its own operators into the expression.
    const Case cases[] = {
        {{.anyField = "123"},
         "\"123\"$Upper(AlphaTag)+Upper(User)+Upper(Class)+Upper(Service) OR Frequency=123"},
        {{.anyField = "eng"}, "\"ENG\"$Upper(AlphaTag)+Upper(User)+Upper(Class)+Upper(Service)"},
        {{.frequency = "460.525", .alphaTag = "Fire", .user = "***ALL***", .fromBeginning = true},
         "Frequency=460.525 AND UPPER(AlphaTag)=\"FIRE\"AND UPPER(User)=\"\"AND UPPER(Class)=\"\"AND "
         "UPPER(Service)=\"\""},
        {{.alphaTag = "Fire", .caseSensitive = true, .fromBeginning = true},
         "AlphaTag=\"Fire\"AND User=\"\"AND Class=\"\"AND Service=\"\""},
        {{.frequency = "151", .alphaTag = "x", .service = "ems"},
         "\"X\"$Upper(AlphaTag) AND Frequency=151 AND \"EMS\"$UPPER(Service)"},
        {{.frequency = "1 OR .T."}, ".F."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildChannelFindExpression(c.c), c.expected);
}

using ChannelFind = BankFixture;

// A search from the beginning compares the upper-cased field with FIRE and accepts longer values.
// "fire dept" and "FIRE" match and "Police" does not, giving two hits and then the end message.
TEST_F(ChannelFind, FromBeginningFindsAUserInAnyCase) {
    add({1, "FM", "A", 151.0, "Police"});
    const long fire = add({2, "FM", "B", 152.0, "fire dept"});
    add({3, "FM", "C", 153.0, "FIRE"});
    const QString e = buildChannelFindExpression({.user = "Fire", .fromBeginning = true});
    QString status;
    ASSERT_EQ(core::findFirst(table(), e, prompter, status), core::FindResult::Found);
    EXPECT_EQ(table().RecNo(), fire);
    // findNext goes on from the table's current record, so nothing may move the cursor between
    // these calls.
    EXPECT_EQ(core::findNext(table(), e, prompter, status), core::FindResult::Found);
    EXPECT_EQ(core::findNext(table(), e, prompter, status), core::FindResult::NotFound);
    EXPECT_EQ(status, "No More Matches Found");
}

} // namespace
} // namespace qv::channels::test
