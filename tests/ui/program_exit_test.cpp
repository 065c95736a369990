// The real program, started and stopped as a user's session does: it must end cleanly, write its
// settings and leave no single-instance channel behind.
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

// Starts the program in dir with its own settings file and channel; stdout/stderr go to a log.
pid_t startProgram(const qv::test::TempDir& dir) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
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

INSTANTIATE_TEST_SUITE_P(Program, ProgramExit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithFileOpen" : "WithoutFile"; });

} // namespace
