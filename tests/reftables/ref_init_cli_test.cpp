// quorvane-cli ref-init: the tables program start would make, and a line for what was done.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv::test;

namespace {
ProcessResult refInit(const std::string& dir) {
    return runProcess({QV_CLI_PATH, "ref-init", dir});
}
} // namespace

TEST(RefInitCli, CreatesTheFourTablesThenOpensThemAsTheyAre) {
    TempDir dir;
    auto first = refInit(dir.path().string());
    EXPECT_EQ(first.code, 0) << first.err;
    for (const char* line : {"QVSYSTMS.DBF: created QVSYSTMS.DBF with 17 fields\n",
                             "QVSYSTMS.DBF: index tag Default on UPPER(System), unique\n",
                             "QVFREQS.DBF: created QVFREQS.DBF with 7 fields\n", "QVUSERS.DBF: open\n",
                             "QVCLSSES.DBF: created QVCLSSES.DBF with 3 fields\n"})
        EXPECT_NE(first.out.find(line), std::string::npos) << line << "in:\n" << first.out;

    auto second = refInit(dir.path().string());
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out.find("created"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("QVCLSSES.DBF: opened QVCLSSES.DBF (3 fields, 0 records)"), std::string::npos);
}

TEST(RefInitCli, ReportsATableItCouldNotOpenAndABadDirectory) {
    TempDir dir;
    writeBytes(dir.file("QVUSERS.DBF"), {'j', 'u', 'n', 'k'});
    auto r = refInit(dir.path().string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("QVUSERS.DBF: NOT OPEN"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("QVSYSTMS.DBF: open"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("QVUSERS.DBF"), std::string::npos) << r.err;

    auto missing = refInit(dir.file("nowhere"));
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no such directory"), std::string::npos);
}
