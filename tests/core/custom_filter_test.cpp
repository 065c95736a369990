// The custom filter: what each drop appends, and applying the built text through the engine.
#include "talkgroup_database_fixture.h"

#include "core/custom_filter.h"

using namespace qv;
using core::FilterDropSource;

TEST(CustomFilterDrops, AppendedTextPerList) {
    struct Case {
        FilterDropSource source;
        QString text, dropped;
    } cases[] = {
        {FilterDropSource::Field, "System", "Upper(System)"},
        {FilterDropSource::Field, "Ch_Name", "Upper(Ch_Name)"},
        {FilterDropSource::Field, "Bank", "Upper(Bank)"},
        {FilterDropSource::Field, "CustomTXT", "Upper(CustomTXT)"},
        {FilterDropSource::Field, "Date", "dtoc(Date)"},
        {FilterDropSource::Field, "Channel", "Channel"},
        {FilterDropSource::Field, "Lockout", "Lockout"},
        {FilterDropSource::Field, "CustomNUM", "CustomNUM"},
        {FilterDropSource::Field, "CustomLOG", "CustomLOG"},
        {FilterDropSource::Operator, "<>", "<>"},
        {FilterDropSource::Operator, "whatever typed", "whatever typed"},
        {FilterDropSource::Connector, ".NOT.", ".NOT."},
        {FilterDropSource::Value, "metro pd", "\"METRO PD\""},
        {FilterDropSource::Value, "", "\"\""},
        {FilterDropSource::Value, "café", "\"CAFÉ\""},
        {FilterDropSource::Value, "6\" dish", "'6\" DISH'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(core::customFilterDropText(c.source, c.text), c.dropped);
    }
    EXPECT_EQ(core::customFilterFields().size(), 14);
}

namespace {
struct CustomFilter : test::TalkgroupDatabaseFixture {
    void SetUp() override {
        TalkgroupDatabaseFixture::SetUp();
        add({{{"System", "Metro"}, {"Talkgroup", "1"}, {"Lockout", "T"}, {"Date", "03/15/2024"}},
             {{"System", "metro"}, {"Talkgroup", "2"}, {"Lockout", "F"}},
             {{"System", "State"}, {"Talkgroup", "3"}, {"Lockout", "T"}}});
    }
    QString dropAll(std::initializer_list<std::pair<FilterDropSource, QString>> drops) {
        QString text;
        for (const auto& [source, value] : drops)
            text += core::customFilterDropText(source, value);
        return text;
    }
};
} // namespace

TEST_F(CustomFilter, BuiltTextFiltersThroughTheEngine) {
    using S = FilterDropSource;
    const QString e = dropAll({{S::Field, "System"},
                               {S::Operator, "="},
                               {S::Value, "metro"},
                               {S::Connector, ".AND."},
                               {S::Field, "Lockout"}});
    EXPECT_EQ(e, "Upper(System)=\"METRO\".AND.Lockout");
    ASSERT_TRUE(core::applyCustomFilter(t, e, prompter));
    EXPECT_EQ(walk("Talkgroup"), std::vector<std::string>{"1"});

    const QString date = dropAll({{S::Field, "Date"}, {S::Operator, "="}, {S::Value, "03/15/2024"}});
    ASSERT_TRUE(core::applyCustomFilter(t, date, prompter));
    EXPECT_EQ(walk("Talkgroup"), std::vector<std::string>{"1"});
    EXPECT_TRUE(prompter.log.isEmpty());
}

TEST_F(CustomFilter, RefusedTextKeepsTheFilterAndEmptyShowsAll) {
    ASSERT_TRUE(core::applyCustomFilter(t, "Lockout", prompter));
    // As dropped, Lockout then .NOT.: the window does not check, the engine refuses.
    EXPECT_FALSE(core::applyCustomFilter(t, "Lockout.NOT.", prompter));
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].startsWith("message: Invalid Query Expression: "))
        << prompter.log[0].toStdString();
    EXPECT_EQ(t.queryExpression(), "Lockout");
    EXPECT_EQ(t.QueryRecCount(), 2);
    EXPECT_FALSE(core::applyCustomFilter(t, "Upper(System)", prompter)) << "not a logical expression";
    ASSERT_TRUE(core::applyCustomFilter(t, "", prompter));
    EXPECT_EQ(t.QueryRecCount(), 3);
}

TEST_F(CustomFilter, DefaultIsStoredAndReadBack) {
    EXPECT_EQ(core::readDefaultCustomFilter(settings), "");
    core::writeDefaultCustomFilter(settings, "Lockout");
    core::SettingsStore again(settings.filePath());
    EXPECT_EQ(core::readDefaultCustomFilter(again), "Lockout");
}
