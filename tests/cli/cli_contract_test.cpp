// What every command promises: its own --help, and no file replaced without --force.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qv::test;

namespace {

// Takes args by value because the program's path is inserted in front; callers pass only a command
// and its flags and can use the same list again afterwards.
ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args, input);
}

// The command names the top-level help lists: two blanks before each, four before a continued line.
std::vector<std::string> commandNames() {
    // The exit code is not looked at here: if the help run fails, too few names come back and the
    // caller's count check reports it.
    std::istringstream lines(cli({"--help"}).out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

TEST(CliContract, EveryCommandPrintsItsUsageForHelp) {
    const auto names = commandNames();
    // Without this floor, a change in the help's layout could leave the list empty and the loop
    // below would pass without checking anything.
    ASSERT_GE(names.size(), 12u);
    for (const auto& name : names) {
        for (const char* flag : {"--help", "-h"}) {
            const auto r = cli({name, flag});
            EXPECT_EQ(r.code, 0) << name << " " << flag << ": " << r.err;
            // rfind from position 0 is a "starts with" test. The blank after the name keeps the
            // usage of a longer command name from passing for a shorter one.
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
    // Each call starts a new process, so the number comes from the file on disk and not from
    // anything remembered between runs.
    const auto count = [&] { return cli({"dbf-query", file, "--count"}).out; };
    const std::vector<std::vector<std::string>> creators = {
        {"tg-new", file},
        {"dbf-create", file, "--fields", "A:C:3"},
        {"ch-new", file},
    };
    for (const auto& create : creators) {
        // The round before ended with an empty table of its own creator's layout, so each round
        // first rebuilds a talkgroup table with two records. The count can then tell a kept file
        // (2) from a replaced one (0).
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
    // --force covers files only: a folder in the file's place is refused even with it.
    const auto r = cli({"dbf-create", dir.path().string(), "--fields", "A:C:3", "--force"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
}

// A script must not change which files the program opens at start.
TEST(CliContract, CreatingAndOpeningLeaveTheStartUpFilesAlone) {
    TempDir dir;
    const auto settings = dir.file("settings.ini");
    ::setenv("QUORVANE_SETTINGS", settings.c_str(), 1);
    const auto db = dir.file("QVFILE1.DBF"), bank = dir.file("CHFILE1.DBF"), bl = dir.file("BL.DBF");
    // The field list stands for a foreign bank table that ch-import-bl reads. BankLockOu and
    // ChannelLoc have ten characters, the longest name a DBF field can have.
    ASSERT_EQ(cli({"dbf-create", bl, "--fields",
                   "Mode:C:3,Channel:N:4,Frequency:N:15:9,Bank:C:4,Class:C:20,Service:C:44,AlphaTag:C:20,"
                   "Delay:L:1,ChannelLoc:L:1,BankLockOu:L:1,Tone:N:10:5,Tape:L:1,Attenuate:L:1,"
                   "StepSize:N:15:9,BeepAlert:L:1,DelayAmt:N:3,Trunked:L:1"})
                  .code,
              0);
    ASSERT_EQ(cli({"dbf-append", bl}, "FM\t40\t460.1\tA\n").code, 0);
    // The order matters: tg-new and ch-new make the files that the later runs open or add to, and
    // CHFILE2.DBF must not exist yet.
    const std::vector<std::vector<std::string>> runs = {
        {"tg-new", db},    {"tg-open", db},  {"ch-new", bank},
        {"ch-open", bank}, {"ch-add", bank}, {"ch-import-bl", bl, dir.file("CHFILE2.DBF")},
    };
    for (const auto& run : runs) {
        const auto r = cli(run);
        EXPECT_EQ(r.code, 0) << run[0] << ": " << r.err;
        // If no command has written settings, the stream does not open and text stays empty, which
        // passes too. The rule is "no Startup key", not "a settings file exists".
        std::ifstream in(settings);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("Startup"), std::string::npos) << run[0] << " wrote a start-up key:\n" << text;
    }
}

} // namespace

// Every scanner command reads --port, --model and --baud with one parser, so a missing or bad
// scanner flag gets the same words from each, before any file or port is touched.
TEST(CliContract, ScannerCommandsReadTheirScannerFlagsAlike) {
    const std::vector<std::vector<std::string>> commands = {
        {"scanner-info"},
        {"scanner-raw", "MD"},
        {"trunk-upload", "--db", "x", "--refdir", "x", "--system", "S", "--bank", "A/1"},
        {"trunk-download", "--db", "x", "--refdir", "x", "--system", "S", "--bank", "A/1"},
        {"alpha-tag", "--channel", "1"},
        {"ch-upload", "F.DBF"},
        {"ch-download", "F.DBF", "--start", "1", "--stop", "2"},
        {"search-range", "--bank", "A"},
        {"snapshot-restore", "S"},
    };
    // Matched to commands by position, so a command added above needs its entry here at the same
    // index.
    const bool modelOptional[] = {true, true, false, false, false, false, false, false, false};
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        auto r = cli(command);
        EXPECT_EQ(r.code, 2) << command[0];
        // The whole of stderr is compared, so a complaint about one of the made-up file or folder
        // names would fail the test.
        EXPECT_EQ(r.err, "--port is required\n") << command[0];
        auto withPort = command;
        // The path does not exist, yet the next errors expected are about the model and the baud
        // rate: the flags are checked before the port is opened.
        withPort.insert(withPort.end(), {"--port", "/nonexistent/port"});
        if (!modelOptional[i]) {
            r = cli(withPort);
            EXPECT_EQ(r.code, 2) << command[0];
            EXPECT_EQ(r.err, "--model is required\n") << command[0];
        }
        // withPort now has every required scanner flag, also for the commands that may leave out
        // the model, so only the baud rate can be at fault. 0 lies just below the allowed range.
        withPort.insert(withPort.end(), {"--model", "BC780XLT", "--baud", "0", "--standard-timing"});
        r = cli(withPort);
        EXPECT_EQ(r.code, 2) << command[0];
        EXPECT_EQ(r.err, "--baud needs a number from 1 to 4000000, not '0'\n") << command[0];
    }
}
