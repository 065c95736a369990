// What every command promises: its own --help, and no file replaced without --force.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv::test;

namespace {

ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args, input);
}

// The command names the top-level help lists: two blanks before each, four before a continued line.
std::vector<std::string> commandNames() {
    std::istringstream lines(cli({"--help"}).out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

TEST(CliContract, EveryCommandPrintsItsUsageForHelp) {
    const auto names = commandNames();
    ASSERT_GE(names.size(), 12u);
    for (const auto& name : names) {
        for (const char* flag : {"--help", "-h"}) {
            const auto r = cli({name, flag});
            EXPECT_EQ(r.code, 0) << name << " " << flag << ": " << r.err;
            EXPECT_EQ(r.out.rfind("usage: quorvane-cli " + name + " ", 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
    // Help wins over arguments that would otherwise fail, and runs nothing.
    TempDir dir;
    const auto r = cli({"tg-new", dir.file("X.DBF"), "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("X.DBF")));
}

TEST(CliContract, CreatingCommandsRefuseAnExistingFileUnlessForced) {
    TempDir dir;
    ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
    const auto file = dir.file("QVFILE1.DBF");
    const auto count = [&] { return cli({"dbf-query", file, "--count"}).out; };
    const std::vector<std::vector<std::string>> creators = {
        {"tg-new", file},
        {"dbf-create", file, "--fields", "A:C:3"},
    };
    for (const auto& create : creators) {
        ASSERT_EQ(cli({"tg-new", file, "--force"}).code, 0);
        ASSERT_EQ(cli({"tg-add", file}, "Metro\t1\nMetro\t2\n").code, 0);
        auto r = cli(create);
        EXPECT_EQ(r.code, 2) << create[0];
        EXPECT_EQ(r.err, file + " already exists; nothing was written (add --force to replace it)\n");
        EXPECT_EQ(count(), "2\n") << create[0] << " kept the records";

        auto forced = create;
        forced.push_back("--force");
        r = cli(forced);
        EXPECT_EQ(r.code, 0) << create[0] << ": " << r.err;
        EXPECT_EQ(count(), "0\n") << create[0] << " --force replaced the file";
    }
    const auto r = cli({"dbf-create", dir.path().string(), "--fields", "A:C:3", "--force"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
}

} // namespace
