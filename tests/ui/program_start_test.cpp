// The real program started as a desktop starts it: with a file to open, a second time with a file
// while it runs, and asked for its help and version without a display.
#include "support/process.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One program of its own per test: settings file, single-instance channel and log in `dir`.
struct Program {
    // Held by reference, so the folder must outlive this object. The fixture below declares its
    // folder first, and members are destroyed in reverse order, so the child is stopped while the
    // folder object still exists.
    const qv::test::TempDir& dir;
    // Above zero while there is a child to stop. stop() sets it back to -1, and the destructor
    // goes by it.
    pid_t pid = -1;
    // The test process's own id keeps test processes that run at the same time apart. Within one
    // test the name stays the same, which is how a second start reaches the first.
    std::string channel() const { return "qv-start-" + std::to_string(::getpid()); }
    std::vector<std::string> environment() const {
        // TMPDIR decides where the channel's socket appears, so it has to name the folder that
        // listening() looks in.
        return {"QT_QPA_PLATFORM=offscreen", "QUORVANE_SETTINGS=" + dir.file("settings.ini"),
                "QUORVANE_INSTANCE=" + channel(), "TMPDIR=" + dir.path().string(),
                "QUORVANE_DATA_DIR=" + dir.path().string()};
    }

    // Returns as soon as the child is forked, not when the program is ready. Callers wait with
    // listening() before they rely on it.
    void start(const std::vector<std::string>& args) {
        // Everything the child needs is made before the fork: it only switches folder and output.
        std::vector<std::string> env = environment();
        // The inherited environment is added behind our own entries, leaving out each name we set
        // ourselves. An inherited TMPDIR=/tmp, for example, is dropped because one of our entries
        // begins with "TMPDIR=". Otherwise the name would stand in the list twice and the child
        // might read the wrong one.
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            // The "=" belongs to the comparison: without it an inherited name that is only the
            // beginning of one of ours would be dropped too.
            for (const std::string& mine : environment())
                replaced = replaced || mine.rfind(name + "=", 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        // Both lists hold bare pointers into the strings of env and copies. Those vectors must be
        // complete before the pointers are taken and must stay unchanged until execve, since
        // growing them could move the strings.
        std::vector<char*> envp, argv{const_cast<char*>(QV_APP_PATH)};
        for (std::string& e : env)
            envp.push_back(e.data());
        // execve finds the end of either list by its null pointer.
        envp.push_back(nullptr);
        // execve wants writable char pointers and args is const, hence the copies.
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = dir.file("program.log");
        // Opened for appending, so a test that starts the program several times collects the
        // output of all its runs in one log.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        pid = ::fork();
        // The parent drops its copy of the log descriptor; the child has its own. A failed fork
        // also returns here, with pid at -1.
        if (pid != 0) {
            ::close(out);
            return;
        }
        // Relative file arguments are looked up from this folder. _exit is used instead of exit so
        // that the child does not run the test process's exit handlers or write out its buffered
        // output a second time.
        if (::chdir(dir.path().c_str()) != 0) _exit(126);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(QV_APP_PATH, argv.data(), envp.data());
        // Reached only when execve failed; 127 is the shell's code for a command that could not be
        // found.
        _exit(127);
    }
    // A second start from the same folder and session, run to its end.
    qv::test::ProcessResult again(const std::vector<std::string>& args) const {
        // env sets the variables for this one run, so the test process's own environment stays as
        // it is.
        std::vector<std::string> argv{"env"};
        for (const std::string& e : environment())
            argv.push_back(e);
        // The shell is there only to change folder; exec then replaces it, so the exit code is the
        // program's own. Folder and arguments stand in single quotes and must not contain one
        // themselves.
        std::string command = "cd '" + dir.path().string() + "' && exec '" QV_APP_PATH "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        argv.insert(argv.end(), {"sh", "-c", command});
        return qv::test::runProcess(argv);
    }
    // The socket file in the folder is the sign that the program has come far enough to take a
    // second start's file.
    bool listening(std::chrono::seconds limit) const {
        return waitUntil(limit, [&] { return fs::exists(dir.path() / channel()); });
    }
    // With WNOHANG, waitpid answers 0 while the child lives. If the child has ended, this call
    // collects its exit status, and stop() can no longer get it.
    bool running() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // Ends the program as a session end does; its exit status, or -1 when it did not end.
    int stop() {
        ::kill(pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // A collected process id may be given to another process, so it is forgotten at
                // once; the destructor then sends no signal to it.
                pid = -1;
                // Death by a signal is reported as 128 plus its number: signal 11 gives 139. A
                // result of 0 therefore means the program returned 0 by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
    // A failed ASSERT leaves the test before its own stop(); this keeps the child from outliving
    // it.
    ~Program() {
        if (pid > 0) stop();
    }
    std::string log() const {
        std::ifstream in(dir.file("program.log"));
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A key of the program's settings as it stands on disk now.
    QString setting(const char* section, const char* key) const {
        // The store is built anew on each call, because the running program may have changed the
        // file since the last one.
        const qv::core::SettingsStore ini(QString::fromStdString(dir.file("settings.ini")));
        return ini.ReadString(section, key, {});
    }
    // Checks at once and then every 50 ms, so a condition that already holds costs no waiting.
    template <typename F> static bool waitUntil(std::chrono::seconds limit, F done) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        // One more look after the limit, for a condition that came true during the last sleep.
        return done();
    }
};

struct ProgramStart : ::testing::Test {
    qv::test::TempDir dir;
    Program program{dir};

    void SetUp() override {
        // A database the program opened last time, and the files the desktop hands it.
        for (const char* name : {"QVFILE1.DBF", "T1M.DBF"})
            ASSERT_EQ(qv::core::createTable(dir.file(name), qv::core::talkgroupLayout()), 0);
        qv::core::ScriptedPrompter quiet;
        ASSERT_TRUE(qv::channels::createBankFile(QString::fromStdString(dir.file("CHFILE1.DBF")), quiet));
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a program starts.
        std::ofstream(dir.file("NOTES.TXT")) << "Heard on 851.0125 tonight.\n";
        remember("QVFILE1.DBF");
    }
    void remember(const char* database) {
        qv::core::SettingsStore ini(QString::fromStdString(dir.file("settings.ini")));
        ini.WriteString("Startup File", "Directory", QString::fromStdString(dir.path().string()) + "/");
        ini.WriteString("Startup File", "Table Name", database);
    }
};

TEST_F(ProgramStart, HelpAndVersionArePrintedWithoutADisplay) {
    for (const char* option : {"--help", "--version"}) {
        // The platform variable is removed along with the display ones; an inherited "offscreen"
        // would let the program pass without showing that it answers before it needs a display.
        const auto r = qv::test::runProcess(
            {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QV_APP_PATH, option});
        SCOPED_TRACE(option);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        if (std::string(option) == "--help") {
            EXPECT_NE(r.out.find("Usage: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("[FILE]"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("--message"), std::string::npos) << "an internal option is not offered";
        } else {
            // rfind from position 0 can match only at the very start, so nothing may be printed
            // ahead of the name.
            EXPECT_EQ(r.out.rfind("Quorvane 0.", 0), 0u) << r.out;
        }
    }
    // Wrong use says what is wrong and starts nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"A.DBF", "B.DBF"}}) {
        // No program is running in this test, so the exit code 1 is the answer of the started
        // program itself.
        const auto r = program.again(args);
        EXPECT_EQ(r.code, 1) << args.front();
        EXPECT_FALSE(r.err.empty()) << args.front();
    }
}

TEST_F(ProgramStart, AFileArgumentOpensWhereItBelongsAndABadOneLeavesTheProgramRunning) {
    // For the first two cases name is the argument itself, under the section of its kind. For the
    // last two it is the file remembered before the start, because the argument is not opened.
    struct Case {
        const char* argument;
        const char* section; // whose start-up keys name the file afterwards
        const char* name;
    } cases[] = {
        {"T1M.DBF", "Startup File", "T1M.DBF"},
        {"CHFILE1.DBF", "Channel Manager Startup File", "CHFILE1.DBF"},
        {"GONE.DBF", "Startup File", "QVFILE1.DBF"},
        {"NOTES.TXT", "Startup File", "QVFILE1.DBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // An earlier case may have left its own file in these keys, so each case begins from the
        // same remembered one.
        remember("QVFILE1.DBF");
        program.start({c.argument});
        ASSERT_TRUE(program.listening(30s)) << program.log();
        EXPECT_TRUE(Program::waitUntil(20s, [&] {
            return program.setting(c.section, "Table Name") == c.name;
        })) << program.setting(c.section, "Table Name").toStdString();
        // For a refused argument the wait above is satisfied from the beginning, since remember()
        // wrote that very name. The second's pause gives the program time to deal with the
        // argument before the keys are looked at again.
        if (std::string(c.name) == "QVFILE1.DBF") {
            // The message is up; the program goes on with the file it had.
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(program.running());
            EXPECT_EQ(program.setting("Startup File", "Table Name"), "QVFILE1.DBF");
        }
        // The program must have ended before the next round, or the next start would find it still
        // listening and hand over its file.
        EXPECT_EQ(program.stop(), 0) << program.log();
    }
}

TEST_F(ProgramStart, ASecondStartWithAFileHandsItToTheRunningProgram) {
    program.start({});
    ASSERT_TRUE(program.listening(30s)) << program.log();
    ASSERT_TRUE(Program::waitUntil(
        20s, [&] { return program.setting("Startup File", "Table Name") == "QVFILE1.DBF"; }));

    const auto second = program.again({"T1M.DBF"}); // relative to the second start's folder
    EXPECT_EQ(second.code, 0) << second.err;
    // The second start may end before the first has opened the file, so the result is waited for.
    EXPECT_TRUE(Program::waitUntil(20s, [&] {
        return program.setting("Startup File", "Table Name") == "T1M.DBF";
    })) << program.log();
    // The argument was a bare name, yet the full folder is stored, with the slash at its end that
    // the key carries.
    EXPECT_EQ(program.setting("Startup File", "Directory").toStdString(), dir.path().string() + "/");

    const auto third = program.again({"CHFILE1.DBF"});
    EXPECT_EQ(third.code, 0) << third.err;
    EXPECT_TRUE(Program::waitUntil(20s, [&] {
        return program.setting("Channel Manager Startup File", "Table Name") == "CHFILE1.DBF";
    })) << program.log();
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.stop(), 0) << program.log();
}

} // namespace
