// The real program, started and stopped as a user's session does: it must end cleanly, write its
// settings and leave no single-instance channel behind.
#include "support/process.h"
#include "support/temp_dir.h"

#include "core/settings_store.h"
#include "core/talkgroup_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts the program in dir (or `workingFolder`) with its own settings file and channel;
// stdout/stderr go to a log. Its data folder is the tests' own unless `xdgData` names the XDG one.
pid_t startProgram(const qv::test::TempDir& dir, const std::string& workingFolder = {},
                   const std::string& xdgData = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(workingFolder.empty() ? dir.path().c_str() : workingFolder.c_str()) != 0) _exit(126);
    if (!xdgData.empty()) {
        ::unsetenv("QUORVANE_DATA_DIR");
        ::setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
    ::setenv("QUORVANE_INSTANCE", "qv-exit-test", 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1); // where the channel's socket lives
    const std::string log = dir.file("program.log");
    std::freopen(log.c_str(), "w", stdout);
    std::freopen(log.c_str(), "a", stderr);
    ::execl(QV_APP_PATH, QV_APP_PATH, static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for the child to end; -1 after the time limit (the child is then killed).
int waitExit(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

bool waitFor(const fs::path& path, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class ProgramExit : public ::testing::TestWithParam<bool> {};

TEST_P(ProgramExit, EndsCleanlyAndRemovesItsChannel) {
    const bool withFile = GetParam();
    qv::test::TempDir dir;
    const std::string settingsPath = dir.file("settings.ini");
    if (withFile) {
        ASSERT_EQ(qv::core::createTable(dir.file("QVFILE1.DBF"), qv::core::talkgroupLayout()), 0);
        qv::core::SettingsStore ini(QString::fromStdString(settingsPath));
        ini.WriteString("Startup File", "Directory", QString::fromStdString(dir.path().string()) + "/");
        ini.WriteString("Startup File", "Table Name", "QVFILE1.DBF");
    }
    const pid_t pid = startProgram(dir);
    ASSERT_GT(pid, 0);
    const fs::path channel = dir.path() / "qv-exit-test";
    ASSERT_TRUE(waitFor(channel, 30s)) << "the program never listened on its channel";
    // A session end: the window closes as File > Exit does.
    ::kill(pid, SIGTERM);
    const int code = waitExit(pid, 30s);
    std::ifstream logFile(dir.file("program.log"));
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_EQ(code, 0) << log;
    EXPECT_FALSE(fs::exists(channel)) << "the single-instance channel was left behind";

    // The exit wrote the settings kept at exit; with a file open, its grid too.
    const qv::core::SettingsStore ini(QString::fromStdString(settingsPath));
    EXPECT_EQ(ini.ReadString("View", "Table View", "unset"), "0");
    EXPECT_EQ(ini.ReadInteger("DBGridWidth", "0", -1) > 0, withFile);
}

// Started from the desktop, the working folder is the home folder: the tables still go to the
// data folder, where the command-line tool reads them while the program runs.
TEST(ProgramStart, KeepsItsTablesInTheDataFolderWhereverItIsStarted) {
    qv::test::TempDir dir;
    const fs::path work = dir.path() / "home", xdg = dir.path() / "xdg";
    fs::create_directories(work);
    const pid_t pid = startProgram(dir, work.string(), xdg.string());
    ASSERT_GT(pid, 0);
    const fs::path data = xdg / "Quorvane";
    ASSERT_TRUE(waitFor(dir.path() / "qv-exit-test", 30s)) << "the program never listened on its channel";
    ASSERT_TRUE(waitFor(data / "QVCLSSES.DBF", 10s));
    const auto query = qv::test::runProcess({QV_CLI_PATH, "dbf-query", (data / "QVSYSTMS.DBF").string()});
    EXPECT_EQ(query.code, 0) << query.err;
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30s), 0);
    for (const char* name : {"QVSYSTMS.DBF", "QVFREQS.DBF", "QVUSERS.DBF", "QVCLSSES.DBF"}) {
        EXPECT_TRUE(fs::exists(data / name)) << name;
        EXPECT_FALSE(fs::exists(work / name)) << name;
    }
    EXPECT_TRUE(fs::is_empty(work)) << "nothing is left in the working folder";
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramExit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithFileOpen" : "WithoutFile"; });

} // namespace
