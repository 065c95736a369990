// quorvane-cli starts the table commands without Qt (a script may run thousands of them), and hands
// every other command to the full program with nothing changed for the user: the same command
// list, help, output and exit codes.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qv::test;

namespace {

ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args, input);
}

TEST(CliStartUp, TableCommandsLoadNoQtAndTheOthersRunAsBefore) {
    TempDir dir;
    ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
    const auto table = dir.file("T.DBF");
    ASSERT_EQ(cli({"dbf-create", table, "--fields", "NAME:C:8"}).code, 0);
    ASSERT_EQ(cli({"dbf-append", table}, "one\n").code, 0);

    // The dynamic loader names every library it loads.
    ::setenv("LD_DEBUG", "files", 1);
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"dbf-info", table}, {"dbf-query", table}, {"convert", "dec", "1234"}}) {
        const auto r = cli(run);
        EXPECT_EQ(r.code, 0) << run[0];
        EXPECT_EQ(r.err.find("libQt6"), std::string::npos) << run[0] << " loaded Qt";
    }
    ::unsetenv("LD_DEBUG");

    // Commands carried by the full program.
    const auto db = dir.file("QVFILE1.DBF");
    EXPECT_EQ(cli({"tg-new", db}).code, 0);
    auto r = cli({"tg-add", db}, "Metro\t100\tEngine\n");
    EXPECT_EQ(r.code, 0) << r.err;
    r = cli({"tg-new", db});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, db + " already exists; nothing was written (add --force to replace it)\n");
    r = cli({"tg-open", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("usage: quorvane-cli tg-open FILE ", 0), 0u) << r.out;

    // The list of commands names both kinds; no command, or an unknown one, is refused.
    r = cli({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\n  dbf-info FILE\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  tg-open FILE "), std::string::npos) << r.out;
    r = cli({});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("usage: quorvane-cli COMMAND [ARGS]\n", 0), 0u) << r.err;
    r = cli({"no-such-command"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "quorvane-cli: unknown command no-such-command\n");
}

} // namespace
