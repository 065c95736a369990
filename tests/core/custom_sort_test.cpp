// The custom sort: the key expression built from the field list, the stored default, and the
// switch between the "Custom" and "Default" orders, including the exclusive open that fails.
#include "talkgroup_database_fixture.h"

#include "core/custom_sort.h"

using namespace qv;
using core::CustomSort;

TEST(CustomSortExpression, BuiltFromTheFieldList) {
    struct Case {
        QStringList fields;
        QString expression;
    } cases[] = {
        {{"System", "Channel", "Date"}, "Upper(System) + Upper(Str(Channel)) + Upper(DTOS(DATE))"},
        {{"Lockout", "CustomLog", "CustomNum"},
         "Upper(Transform(Lockout,\"L\")) + Upper(Transform(CustomLog,\"L\")) + Upper(Str(CustomNum))"},
        {{"Talkgroups", "CH_Name", "System"}, "Upper(Talkgroups) + Upper(CH_Name) + Upper(System)"},
        {{"Bank", "Bank"}, "Upper(Bank) + Upper(Bank)"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.join(",").toStdString());
        EXPECT_EQ(core::buildCustomSortExpression(c.fields), c.expression);
    }
}

namespace {
struct CustomSortFlow : test::TalkgroupDatabaseFixture {
    void SetUp() override {
        TalkgroupDatabaseFixture::SetUp();
        add({{{"System", "B"}, {"Talkgroup", "1"}, {"Bank", "2"}, {"Channel", "1"}},
             {{"System", "A"}, {"Talkgroup", "2"}, {"Bank", "1"}, {"Channel", "10"}},
             {{"System", "A"}, {"Talkgroup", "3"}, {"Bank", "1"}, {"Channel", "9"}},
             {{"System", "A"}, {"Talkgroup", "4"}, {"Bank", "0"}, {"Channel", "5"}}});
    }
    using V = std::vector<std::string>;
};
} // namespace

TEST_F(CustomSortFlow, EveryFieldTermIndexesThroughTheEngine) {
    CustomSort sort(settings, prompter);
    for (const QString& field : core::customSortFieldNames()) {
        SCOPED_TRACE(field.toStdString());
        sort.expression = core::buildCustomSortExpression({field, "System"});
        EXPECT_EQ(sort.apply(t), CustomSort::Outcome::Sorted);
        EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
    }
}

TEST_F(CustomSortFlow, FreshInstallationSortsBySystemBankChannelAndBack) {
    CustomSort sort(settings, prompter);
    EXPECT_EQ(sort.expression, "Upper(System) + Upper(Bank) + Upper(Str(Channel))");
    ASSERT_EQ(sort.apply(t), CustomSort::Outcome::Sorted);
    EXPECT_EQ(walk("Talkgroup"), (V{"4", "3", "2", "1"})) << "Str() right-aligns: 9 before 10";
    EXPECT_FALSE(t.exclusive());
    EXPECT_TRUE(settings.ReadBool("Custom Index", "Sorted", false));
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();

    // A record changed since is in order the next time: the tag is rebuilt.
    sort.expression = core::buildCustomSortExpression({"Talkgroup"});
    ASSERT_EQ(sort.apply(t), CustomSort::Outcome::Sorted);
    EXPECT_EQ(walk("Talkgroup"), (V{"1", "2", "3", "4"}));
    EXPECT_EQ(t.tags().size(), 2u) << "Custom replaced, not added twice";

    ASSERT_TRUE(sort.normal(t));
    EXPECT_EQ(walk("Talkgroup"), (V{"2", "3", "4", "1"}));
    EXPECT_FALSE(settings.ReadBool("Custom Index", "Sorted", true));
}

// mm/dd text would put December 2001 after January 2002; sorts stored that way are read as dates too.
TEST_F(CustomSortFlow, DateSortsByDateAlsoWhenStoredTheOldWay) {
    t.First();
    for (const char* date : {"12/31/2001", "01/15/2002", "06/01/2001", "01/02/2003"}) {
        t.Edit();
        t.setString("Date", date);
        ASSERT_TRUE(t.Post());
        t.Next();
    }
    settings.WriteString("Custom Index", "Default", "Upper(System) + Upper(DTOC(DATE))");
    for (QString stored : {"Upper(System) + " + core::buildCustomSortExpression({"Date"}), QString()}) {
        CustomSort sort(settings, prompter);
        if (!stored.isEmpty()) sort.expression = stored;
        SCOPED_TRACE(sort.expression.toStdString());
        ASSERT_EQ(sort.apply(t), CustomSort::Outcome::Sorted);
        // By system, then by date; as mm/dd text system A would read 01/15/2002, 06/01/2001, 12/31/2001.
        EXPECT_EQ(walk("Date"), (V{"06/01/2001", "12/31/2001", "01/15/2002", "01/02/2003"}));
    }
}

TEST_F(CustomSortFlow, EmptyExpressionAsksForTheWindow) {
    CustomSort sort(settings, prompter);
    sort.expression.clear();
    const long before = t.RecNo();
    EXPECT_EQ(sort.apply(t), CustomSort::Outcome::NoExpression);
    EXPECT_EQ(prompter.log, QStringList{"message: No Custom Index Defined."});
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.RecNo(), before);
}

TEST_F(CustomSortFlow, FailedExclusiveOpenLeavesTheFileSharedAndUnchanged) {
    engine::Table beaconlog; // another program holding the same file
    beaconlog.setPath(t.path());
    beaconlog.open();
    t.Query("System=\"A\"");
    CustomSort sort(settings, prompter);
    EXPECT_EQ(sort.apply(t), CustomSort::Outcome::ExclusiveOpenFailed);
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(
        prompter.log[0].startsWith("message: Cannot Open Table In Exclusive Mode to Create Custom Index."));
    EXPECT_TRUE(t.isOpen()) << "shared again, so the window can still store its grid";
    EXPECT_FALSE(t.exclusive());
    EXPECT_EQ(t.TagArea("Custom"), 0);
    EXPECT_EQ(settings.ReadString("Custom Index", "Sorted", "unset"), "unset");
}

TEST_F(CustomSortFlow, TagFailureIsReportedAndTheFileStaysUsable) {
    CustomSort sort(settings, prompter);
    sort.expression = "Upper(NoSuchField)";
    EXPECT_EQ(sort.apply(t), CustomSort::Outcome::NotSorted);
    EXPECT_EQ(prompter.log,
              (QStringList{"message: Index Creation failed.", "message: Could not open index."}));
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(walk("Talkgroup").size(), 4u);
}

TEST_F(CustomSortFlow, OkAsksToStoreTheFirstDefault) {
    CustomSort sort(settings, prompter);
    prompter.answers = {false};
    sort.accept({"Date"});
    EXPECT_EQ(prompter.log,
              QStringList{
                  "question: No Default Custom Index Defined. Do you want to save this one as the default?"});
    EXPECT_EQ(sort.expression, "Upper(DTOS(DATE))");
    EXPECT_FALSE(sort.hasSavedDefault());

    prompter.answers = {true};
    sort.accept({"User", "User"});
    ASSERT_TRUE(sort.hasSavedDefault());
    CustomSort restarted(settings, prompter);
    EXPECT_EQ(restarted.fields, (QStringList{"User", "User"}));
    EXPECT_EQ(restarted.expression, "Upper(User) + Upper(User)");

    prompter.log.clear();
    sort.accept({"Class"});
    EXPECT_TRUE(prompter.log.isEmpty()) << "a stored default is not asked about again";
    EXPECT_EQ(CustomSort(settings, prompter).fields, (QStringList{"User", "User"}))
        << "OK alone stores nothing";
}
