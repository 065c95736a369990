// Talkgroup record rules: the sort form, Easy Add, the next talkgroup, copy and paste.
#include "support/temp_dir.h"

#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"

#include <gtest/gtest.h>

using namespace qv::core;
using qv::engine::Table;

TEST(TalkgroupRules, SortFormOfTheTalkgroup) {
    struct Case {
        const char* talkgroup;
        const char* stored;
        const char* sortForm;
    } cases[] = {
        {"1234", "1234", "00000001234"},
        {"100-5", "100-5", "00000100-05"},
        {"100-05", "100-05", "00000100-05"},
        {"ABC", "ABC", "00000000ABC"},
        {"", "", "00000000000"},
        {"154.43", "  154.43000", "  154.43000"},
        {"1234567890123", "1234567890123", "34567890123"},
        {"03-045", "03-045", "00000003-045"},
        {"1.2.3", "1.2.3", "0000001.2.3"},
        {"-5", "-5", "000000000-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.talkgroup);
        auto f = deriveTalkgroupS(c.talkgroup);
        EXPECT_EQ(f.talkgroup, c.stored);
        EXPECT_EQ(f.talkgroupS,
                  std::string(c.sortForm).substr(std::max<int>(0, int(strlen(c.sortForm)) - 11)));
    }
}

TEST(TalkgroupRules, NextTalkgroup) {
    struct Case {
        const char* remembered;
        const char* next; // null: none
    } cases[] = {{"16", "48"},       {"48", "80"},        {"32", nullptr},     {"-16", "16"},
                 {"200-3", "200-4"}, {"200-9", "200-10"}, {"200-3x", "200-4"}, {"", nullptr},
                 {"ABC", nullptr},   {"12-34", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered);
        auto n = nextTalkgroup(c.remembered);
        if (c.next) {
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(*n, c.next);
        } else {
            EXPECT_FALSE(n.has_value()) << *n;
        }
    }
}

namespace {
struct RulesOnTable : ::testing::Test {
    qv::test::TempDir dir;
    Table t;
    TalkgroupRules rules;
    std::vector<std::string> focus;
    int counts = 0;
    void SetUp() override {
        ASSERT_EQ(createTable(dir.file("TG.DBF"), talkgroupLayout()), 0);
        t.setPath(dir.file("TG.DBF"));
        t.open();
        rules.attach(t);
        rules.focusField = [this](const char* f) { focus.push_back(f); };
        rules.countsChanged = [this] { ++counts; };
    }
    void add(const char* system, const char* talkgroup, const char* user = "City",
             const char* cls = "Police") {
        t.Append();
        t.setString("System", system);
        t.setString("Talkgroup", talkgroup);
        t.setString("User", user);
        t.setString("Class", cls);
        ASSERT_TRUE(t.Post());
    }
};
} // namespace

TEST_F(RulesOnTable, EveryPostDerivesTheSortFormAndInsertsGetDefaults) {
    add("Metro", "154.43");
    EXPECT_EQ(t.getString("Talkgroup"), "  154.43000");
    EXPECT_EQ(t.getString("TalkgroupS"), "  154.43000");
    EXPECT_EQ(t.getString("Record"), "F");
    EXPECT_EQ(t.getString("BeepAlert"), "F");
    EXPECT_EQ(t.getString("Lockout"), "F");
    EXPECT_EQ(t.getString("CustomLog"), "F");
    EXPECT_EQ(focus, (std::vector<std::string>{"System", "Talkgroup"}));
    EXPECT_EQ(counts, 1);
    // An edit through any path refreshes the sort form.
    t.Edit();
    t.setString("Talkgroup", "100-5");
    t.setString("TalkgroupS", "typed over");
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(t.getString("TalkgroupS"), "00000100-05");
}

TEST_F(RulesOnTable, EasyAddRemembersTheLastInsertedRecordAndProposesTheNext) {
    rules.calculateNextTalkgroup = true;
    add("Metro", "48", "Town", "Fire");
    t.Append();
    EXPECT_EQ(t.getString("System"), "Metro");
    EXPECT_EQ(t.getString("User"), "Town");
    EXPECT_EQ(t.getString("Class"), "Fire");
    EXPECT_EQ(t.getString("Talkgroup"), "80");
    t.setString("Talkgroup", "32");
    ASSERT_TRUE(t.Post());
    // Editing an existing record does not change the memory.
    t.GoTo(1);
    t.Edit();
    t.setString("System", "Other");
    ASSERT_TRUE(t.Post());
    t.Append();
    EXPECT_EQ(t.getString("System"), "Metro");
    EXPECT_EQ(t.getString("Talkgroup"), "") << "after 32 nothing is proposed";
    t.Cancel();
    rules.easyAdd = false;
    t.Append();
    EXPECT_EQ(t.getString("System"), "");
    t.Cancel();
}

TEST_F(RulesOnTable, PasteEditsWithoutPostingAndThePostRefreshesTheSortForm) {
    add("Metro", "1203");
    t.Edit();
    t.setString("Channel", "7");
    t.setString("CustomNum", "2.5");
    t.setBool("Lockout", true);
    ASSERT_TRUE(t.Post());
    rules.copy(t);
    ASSERT_TRUE(rules.canPaste());
    add("County", "55");
    rules.paste(t);
    EXPECT_EQ(t.state(), Table::State::Edit);
    EXPECT_EQ(t.getString("Talkgroup"), "1203");
    EXPECT_EQ(t.getString("TalkgroupS"), "00000000055") << "not posted yet";
    t.First(); // moving off posts
    t.GoTo(2);
    EXPECT_EQ(t.getString("System"), "Metro");
    EXPECT_EQ(t.getString("TalkgroupS"), "00000001203");
    EXPECT_EQ(t.getString("Channel"), "7");
    EXPECT_EQ(t.getString("CustomNum"), "2.50000");
    EXPECT_TRUE(t.getBool("Lockout"));
    TalkgroupRules::today(t, 2026, 12, 15);
    EXPECT_EQ(t.getString("Date"), "12/15/2026");
    t.Cancel();
}
