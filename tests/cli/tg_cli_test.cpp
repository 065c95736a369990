// quorvane-cli tg-* contracts: files made and read as the program makes and reads them.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qv::test;

namespace {
struct TgCli : ::testing::Test {
    TempDir dir;
    void SetUp() override { ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1); }
    ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), QV_CLI_PATH);
        return runProcess(args, input);
    }
};
} // namespace

TEST_F(TgCli, AddRunsTheRecordRules) {
    const auto file = dir.file("QVFILE1.DBF");
    auto r = cli({"tg-new", file});
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"tg-add", file},
            "Metro\t154.43\tZoë\tCity\tPolice\t\t\tA\t1\tT\t03/15/2024\t\t7\tF\tignored\tF\tT\n"
            "Metro\t100-5\n"
            "County\t1234\n");
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli(
        {"dbf-query", file, "--order", "Default", "--fields", "System,Talkgroup,TalkgroupS,CH_Name,Record"});
    EXPECT_EQ(r.out, "County\t1234\t00000001234\t\tF\n"
                     "Metro\t  154.43000\t  154.43000\tZoë\tT\n"
                     "Metro\t100-5\t00000100-05\t\tF\n");
    r = cli({"tg-add", file}, "Metro\t1\n\t\t\t\t\t\t\t\tnot a number\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--count"}).out, "3\n") << "nothing added from bad input";
    ASSERT_EQ(cli({"tg-open", file}).code, 0);
    auto settings = readBytes(dir.file("settings.ini"));
    EXPECT_EQ(std::string(settings.begin(), settings.end()).find("QVFILE1.DBF"), std::string::npos)
        << "a script never changes which database the program opens next";
}

TEST_F(TgCli, TextTheTableCannotHoldIsRefusedWithLineAndField) {
    const auto file = dir.file("QVFILE1.DBF");
    ASSERT_EQ(cli({"tg-new", file}).code, 0);
    auto r = cli({"tg-add", file}, "Metro\t1\tZoë € ok\nMetro\t2\tFire\t\t\t\t日本 notes\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "line 2: The Notes field holds \"日\" (U+65E5), which the table cannot store: it keeps only "
              "Windows-1252 characters.\n");
    EXPECT_EQ(cli({"dbf-query", file, "--count"}).out, "0\n") << "nothing added";

    r = cli({"dbf-append", file}, "Metro\t3\tŁódź\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 1: The CH_NAME field holds \"Ł\""), std::string::npos) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--count"}).out, "0\n");
}

TEST_F(TgCli, OpenUpgradesOldLayoutsAndRefusesOthers) {
    const auto old = dir.file("OLD.DBF");
    ASSERT_EQ(cli({"dbf-create", old, "--fields",
                   "System:C:20,Talkgroup:C:11,CH_Name:C:10,User:C:20,Class:C:20,Service:C:44,Notes:C:80,"
                   "Bank:C:4,Channel:N:5:0,Lockout:L:1,Date:D:8,CustomTXT:C:20,CustomNum:N:9:5,CustomLog:L:1,"
                   "TalkgroupS:C:11"})
                  .code,
              0);
    ASSERT_EQ(cli({"dbf-append", old}, "Metro\t12\tTen chars!\n").code, 0);
    auto r = cli({"tg-open", old});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "opened OLD.DBF\nupgraded from 15 fields\nrecords 1\norder DEFAULT\n");
    r = cli({"dbf-info", old});
    EXPECT_NE(r.out.find("field CH_NAME C 16 0"), std::string::npos);
    EXPECT_NE(r.out.find("field RECORD L 1 0"), std::string::npos);
    EXPECT_EQ(cli({"dbf-query", old, "--fields", "CH_Name"}).out, "Ten chars!\n");

    ASSERT_EQ(cli({"dbf-create", dir.file("OTHER.DBF"), "--fields", "A:C:3"}).code, 0);
    r = cli({"tg-open", dir.file("OTHER.DBF")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Not a Quorvane File.\n");
}
