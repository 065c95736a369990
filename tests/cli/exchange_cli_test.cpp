// quorvane-cli export, tg-import and freq-import contracts.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace qv::test;

namespace {
struct ExchangeCli : ::testing::Test {
    TempDir dir;
    std::string db, ref;
    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        db = dir.file("QVFILE1.DBF");
        ref = dir.file("ref");
        std::filesystem::create_directory(ref);
        ASSERT_EQ(cli({"tg-new", db}).code, 0);
        ASSERT_EQ(cli({"ref-init", ref}).code, 0);
    }
    ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), QV_CLI_PATH);
        return runProcess(args, input);
    }
    std::string text(const std::string& path) {
        auto b = readBytes(path);
        return {b.begin(), b.end()};
    }
    void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};
} // namespace

TEST_F(ExchangeCli, ExportWritesTheViewAndPrintsTheRecordsWritten) {
    ASSERT_EQ(cli({"tg-add", db}, "Metro\t1234\tFire Dispatch\t\tFire\t\tnorth, \"old\"\n"
                                  "County\t03-045\tAFS\n"
                                  "Metro\t7\tPolice\n")
                  .code,
              0);
    auto r = cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("all.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
    EXPECT_EQ(text(dir.file("all.csv")), // file order without --order
              "Metro,1234,00000001234,04D2,Fire Dispatch,,Fire,,\"north, \"\"old\"\"\",,,0,,,,0\r\n"
              "County,03-045,0000003-045,,AFS,,Fire,,,,,0,,,,0\r\n" // Easy Add of tg-add
              "Metro,7,00000000007,0007,Police,,Fire,,,,,0,,,,0\r\n");

    r = cli({"export", "grp", "--db", db, "--refdir", ref, dir.file("METRGRP.TXT"), "--filter",
             "SYSTEM=\"Metro\"", "--order", "Default"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(text(dir.file("METRGRP.TXT")), "0007,7,9,\"Police             (    7)\",339bc0df\r\n"
                                             "04D2,7,9,\"Fire Dispatch      ( 1234)\",339bc0df\r\n");

    write(dir.file("settings.ini"), "[Report%20Settings]\nTitle%20String%201=Club page\nInclude%20Date=0\n");
    r = cli({"export", "html", "--db", db, "--refdir", ref, dir.file("club.htm")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
    const std::string page = text(dir.file("club.htm"));
    EXPECT_EQ(page.rfind("<HTML>\r\n<HEAD>\r\n<TITLE>Club page</TITLE>\r\n", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("<TD Width=75>1234</TD><TD Width=75>Fire Dispatch</TD>"), std::string::npos);
}

TEST_F(ExchangeCli, ExportRefusesBadInputWithExitTwo) {
    EXPECT_EQ(cli({"export", "pdf", "--db", db, "--refdir", ref, dir.file("x")}).code, 2);
    EXPECT_EQ(cli({"export", "csv", "--db", db, dir.file("x")}).code, 2);
    EXPECT_EQ(cli({"export", "csv", "--db", db, "--refdir", dir.file("none"), dir.file("x")}).code, 2);
    EXPECT_EQ(cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("x"), "--order", "Nope"}).code, 2);
    auto r = cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("x"), "--filter", "SYSTEM="});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    r = cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("no/such/x.csv")});
    EXPECT_EQ(r.code, 1); // the job could not be done
    EXPECT_NE(r.err.find("Cannot create"), std::string::npos) << r.err;
}

TEST_F(ExchangeCli, TgImportMapsPositionsAndStopsAtABadLine) {
    write(dir.file("in.txt"), "ID,Name,Ch\r\n100,Engine,5\r\n200,Ladder,6\r\n300,Bad,x\r\n400,Never,7\r\n");
    auto r = cli({"tg-import", db, dir.file("in.txt"), "--map", "Talkgroup=1,CH_Name=2,Channel=3", "--system",
                  "Metro", "--skip-header"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Line 4: 'x' is not a valid integer value"), std::string::npos) << r.err;
    r = cli({"dbf-query", db, "--fields", "System,Talkgroup,CH_Name,Channel"});
    EXPECT_EQ(r.out, "Metro\t100\tEngine\t5\nMetro\t200\tLadder\t6\n");

    write(dir.file("1a2bGRP.TXT"), "04D2,4,9,\"Fire Dispatch      ( 1234)\",339bc0df\r\n");
    r = cli({"tg-import", db, dir.file("1a2bGRP.TXT"), "--map", "Class=2", "--system", "County"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    r = cli({"dbf-query", db, "--filter", "SYSTEM=\"County\"", "--fields", "Talkgroup,CH_Name,Class"});
    EXPECT_EQ(r.out, "1234\tFire Dispatch\t4\n");

    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt"), "--map", "Nope=1"}).code, 2);
    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt")}).code, 2);
}

TEST_F(ExchangeCli, FreqImportReadsTextAndTrunkerLists) {
    write(dir.file("f.csv"), "851.0125,1\r\n851.0125,2\r\n866.0125,3\r\n852.5,4\r\n");
    auto r = cli({"freq-import", "--refdir", ref, dir.file("f.csv"), "--system", "Metro", "--map",
                  "Frequency=1,Channel=2", "--avoid-duplicates"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    r = cli({"dbf-query", ref + "/QVFREQS.DBF", "--fields", "System,Channel,Frequency"});
    EXPECT_EQ(r.out, "Metro\t1\t851.0125\nMetro\t4\t852.5000\n");

    write(dir.file("t.lst"), "trunker\r\n d 853.0000\r\n");
    r = cli({"freq-import", "--refdir", ref, dir.file("t.lst"), "--system", "County"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(cli({"freq-import", "--refdir", ref, dir.file("t.lst")}).code, 2);
    EXPECT_EQ(cli({"freq-import", "--refdir", ref, dir.file("none.csv"), "--system", "S"}).code, 2);
}
