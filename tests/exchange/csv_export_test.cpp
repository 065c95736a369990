#include "exchange_fixture.h"

#include "exchange/csv_export.h"

namespace qv::test {
namespace {

struct CsvExport : ExchangeFixture {
    std::string sortForm(const std::string& talkgroup) {
        return core::deriveTalkgroupS(talkgroup).talkgroupS;
    }
};

TEST_F(CsvExport, WritesSixteenValuesPerRecordAndQuotesOnlyWhatWouldNotReadBack) {
    add({{{"System", "Metro"},
          {"Talkgroup", "1234"},
          {"CH_Name", "Fire Disp"},
          {"User", "City"},
          {"Class", "Fire"},
          {"Service", "Dispatch"},
          {"Notes", "plain"},
          {"Bank", "A"},
          {"Channel", "12"},
          {"Lockout", "T"},
          {"Date", "07/04/2001"},
          {"CustomTXT", "x"},
          {"CustomNum", "2.5"},
          {"CustomLog", "F"}},
         {{"System", "Metro"},
          {"Talkgroup", "03-045"},
          {"Notes", "north, \"old\" site"},
          {"CustomNum", "7"},
          {"CustomLog", "T"}},
         {{"System", "Metro"}, {"Talkgroup", "9"}, {"Notes", "two\r\nlines"}}});
    const auto r = exchange::ExportCsv(t, out("out.csv"), prompter);
    ASSERT_TRUE(r.written());
    EXPECT_EQ(r.records, 3);
    // In the "Default" order; an AFS talkgroup has no hexadecimal form: two commas in a row.
    const std::string expected =
        "Metro,9," + sortForm("9") + ",0009,,,,,\"two\r\nlines\",,,0,,,,0\r\n" + "Metro,1234," +
        sortForm("1234") + ",04D2,Fire Disp,City,Fire,Dispatch,plain,A,12,1,07/04/2001,x,2.5,0\r\n" +
        "Metro,03-045," + sortForm("03-045") + ",,,,,,\"north, \"\"old\"\" site\",,,0,,,7,1\r\n";
    EXPECT_EQ(slurp(out("out.csv")), expected);
    EXPECT_TRUE(prompter.log.contains("status: Generating Comma Delited *.CSV File..."));
}

TEST_F(CsvExport, FollowsTheFilterAndAnEmptyViewWritesNothing) {
    add({{{"System", "A"}, {"Talkgroup", "1"}}, {{"System", "B"}, {"Talkgroup", "2"}}});
    ASSERT_TRUE(t.Query("SYSTEM=\"B\""));
    ASSERT_TRUE(exchange::ExportCsv(t, out("b.csv"), prompter).written());
    EXPECT_EQ(slurp(out("b.csv")), "B,2," + sortForm("2") + ",0002,,,,,,,,0,,,,0\r\n");
    ASSERT_TRUE(t.Query("SYSTEM=\"C\""));
    const auto r = exchange::ExportCsv(t, out("c.csv"), prompter);
    EXPECT_TRUE(r.written());
    EXPECT_EQ(slurp(out("c.csv")), "");
}

// A cancel or a failure never costs the user the earlier file of that name.
TEST_F(CsvExport, ACancelledOrFailedExportLeavesTheEarlierFileAsItWas) {
    add({{{"System", "A"}, {"Talkgroup", "1"}},
         {{"System", "A"}, {"Talkgroup", "2"}},
         {{"System", "A"}, {"Talkgroup", "3"}}});
    spit(out("keep.csv"), "earlier good file\r\n");
    int steps = 0;
    prompter.onProcessEvents = [&steps](core::ScriptedPrompter& p) {
        if (++steps == 3) p.setCancelRequested(true); // after the first record
    };
    const auto r = exchange::ExportCsv(t, out("keep.csv"), prompter);
    EXPECT_EQ(r.outcome, exchange::ExportResult::Outcome::Cancelled);
    EXPECT_EQ(slurp(out("keep.csv")), "earlier good file\r\n");
    EXPECT_FALSE(prompter.statusVisible);
    EXPECT_TRUE(strayFiles({"keep.csv"}).empty()) << strayFiles({"keep.csv"}).front();

    // Cancelled with no earlier file: nothing is left behind.
    steps = 0;
    EXPECT_EQ(exchange::ExportCsv(t, out("new.csv"), prompter).outcome,
              exchange::ExportResult::Outcome::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.csv")));

    prompter.onProcessEvents = nullptr;
    prompter.log.clear();
    const QString missing = QString::fromStdString(dir.file("no-such-folder/x.csv"));
    const auto failed = exchange::ExportCsv(t, missing, prompter);
    EXPECT_EQ(failed.outcome, exchange::ExportResult::Outcome::Failed);
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].startsWith("message: Cannot create ")) << prompter.log[0].toStdString();
    EXPECT_TRUE(prompter.log[0].contains("x.csv"));
}

} // namespace
} // namespace qv::test
