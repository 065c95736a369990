// Find and Find Next: the expression of each mode as text, and what it finds through the engine.
#include "talkgroup_database_fixture.h"

#include "core/find_records.h"

using namespace qv;
using core::FindCriteria;

TEST(FindExpression, TextOfEachMode) {
    auto beginning = [](bool caseSensitive) {
        FindCriteria c;
        c.fromBeginning = true;
        c.caseSensitive = caseSensitive;
        return c;
    };
    FindCriteria caseSensitive = beginning(true);
    caseSensitive.system = "***ALL***";
    caseSensitive.talkgroup = "12";
    caseSensitive.user = "ci";
    FindCriteria folded = beginning(false);
    folded.user = "ci";
    folded.cls = "***ALL***";
    folded.notes = "zoë";
    FindCriteria quoted = beginning(true);
    quoted.channelName = "say \"hi\"";
    FindCriteria anywhere;
    anywhere.system = "***ALL***";
    anywhere.talkgroup = "12";
    anywhere.service = "fire";
    FindCriteria anywhereSystem;
    anywhereSystem.system = "metro";
    anywhereSystem.customText = "x";
    FindCriteria anyField = anywhere;
    anyField.anyField = "Dispatch";
    FindCriteria anyFieldIgnored = beginning(true);
    anyFieldIgnored.anyField = "stale"; // the window empties it, but the expression must not care

    struct Case {
        const char* name;
        FindCriteria criteria;
        QString expression;
    } cases[] = {
        {"beginning, case sensitive", caseSensitive,
         "System=\"\"AND Talkgroup=\"12\"AND CH_Name=\"\"AND User=\"ci\"AND Class=\"\"AND Service=\"\"AND "
         "Notes=\"\"AND CustomTXT=\"\""},
        {"beginning, any case", folded,
         "UPPER(System)=\"\"AND UPPER(Talkgroup)=\"\"AND UPPER(CH_Name)=\"\"AND UPPER(User)=\"CI\"AND "
         "UPPER(Class)=\"\"AND UPPER(Service)=\"\"AND UPPER(Notes)=\"ZOË\"AND UPPER(CustomTXT)=\"\""},
        {"a double quote typed", quoted,
         "System=\"\"AND Talkgroup=\"\"AND CH_Name='say \"hi\"'AND User=\"\"AND Class=\"\"AND "
         "Service=\"\"AND "
         "Notes=\"\"AND CustomTXT=\"\""},
        {"anywhere", anywhere, "\"12\"$UPPER(Talkgroup) AND \"FIRE\"$UPPER(Service)"},
        {"anywhere, system first", anywhereSystem, "\"METRO\"$Upper(System) AND \"X\"$UPPER(CustomTXT)"},
        {"any field", anyField,
         "\"DISPATCH\"$Upper(System)+Upper(Talkgroup)+Upper(CH_Name)+Upper(User)+Upper(Class)+Upper(Service)+"
         "Upper(Notes)+Upper(CustomTXT)+Upper(Bank)"},
        {"any field only counts anywhere", anyFieldIgnored,
         "System=\"\"AND Talkgroup=\"\"AND CH_Name=\"\"AND User=\"\"AND Class=\"\"AND Service=\"\"AND "
         "Notes=\"\"AND CustomTXT=\"\""},
        {"nothing asked", FindCriteria{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::buildFindExpression(c.criteria), c.expression);
    }
}

namespace {
struct Find : test::TalkgroupDatabaseFixture {
    QString status;
    void SetUp() override {
        TalkgroupDatabaseFixture::SetUp();
        add({{{"System", "Metro"}, {"Talkgroup", "4123"}, {"User", "Cityname"}, {"Notes", "night"}},
             {{"System", "Metro"}, {"Talkgroup", "1234"}, {"User", "County"}, {"Bank", "Zq"}},
             {{"System", "State"}, {"Talkgroup", "1200"}, {"User", "cityname"}, {"Service", "say \"hi\""}}});
    }
    // Talkgroups of every record the expression finds, by Find then Find Next.
    std::vector<std::string> findAll(const FindCriteria& c) {
        std::vector<std::string> out;
        const QString e = core::buildFindExpression(c);
        for (auto r = core::findFirst(t, e, prompter, status); r == core::FindResult::Found;
             r = core::findNext(t, e, prompter, status))
            out.push_back(t.getString("Talkgroup"));
        return out;
    }
};
} // namespace

TEST_F(Find, EachModeFindsWhatItShould) {
    using V = std::vector<std::string>;
    FindCriteria anywhere;
    anywhere.talkgroup = "12";
    EXPECT_EQ(findAll(anywhere), (V{"1234", "4123", "1200"}))
        << "in the Default order: system, then talkgroup";

    FindCriteria beginning;
    beginning.fromBeginning = true;
    beginning.talkgroup = "12";
    EXPECT_EQ(findAll(beginning), (V{"1234", "1200"}));

    FindCriteria user;
    user.fromBeginning = true;
    user.caseSensitive = true;
    user.user = "ci";
    EXPECT_EQ(findAll(user), (V{"1200"})) << "only the lower-case cityname";
    user.caseSensitive = false;
    EXPECT_EQ(findAll(user), (V{"4123", "1200"}));

    FindCriteria any;
    any.anyField = "ZQ";
    any.talkgroup = "4123";
    EXPECT_EQ(findAll(any), (V{"1234"})) << "Any Field overrides the others and looks at Bank too";

    FindCriteria quote;
    quote.service = "\"HI\"";
    EXPECT_EQ(findAll(quote), (V{"1200"})) << "a typed double quote stays part of the text";
}

TEST_F(Find, StatusTextsBeepAndFindNextAtTheEnd) {
    FindCriteria c;
    c.talkgroup = "99";
    const QString none = core::buildFindExpression(c);
    EXPECT_EQ(core::findFirst(t, none, prompter, status), core::FindResult::NotFound);
    EXPECT_EQ(status, "No Match Found");
    EXPECT_EQ(prompter.log, QStringList{"beep"});

    c.talkgroup = "4123";
    const QString one = core::buildFindExpression(c);
    ASSERT_EQ(core::findFirst(t, one, prompter, status), core::FindResult::Found);
    EXPECT_EQ(status, "Found");
    const long at = t.RecNo();
    prompter.log.clear();
    EXPECT_EQ(core::findNext(t, one, prompter, status), core::FindResult::NotFound);
    EXPECT_EQ(status, "No More Matches Found");
    EXPECT_EQ(prompter.log, QStringList{"beep"});
    EXPECT_EQ(t.RecNo(), at) << "the current record stays";
}

TEST_F(Find, EmptyExpressionMatchesEveryRecord) {
    // Find Next before any Find, or "Anywhere" with every criterion empty.
    t.First();
    const long first = t.RecNo();
    EXPECT_EQ(core::findNext(t, "", prompter, status), core::FindResult::Found);
    EXPECT_NE(t.RecNo(), first);
    EXPECT_EQ(core::findFirst(t, "", prompter, status), core::FindResult::Found);
    EXPECT_EQ(t.RecNo(), first);
    EXPECT_EQ(status, "Found");
}
