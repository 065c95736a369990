// A writing process killed at random moments: every record is either old or new, and nothing
// posted before the kill is lost.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::engine;
using namespace qv::test;

namespace {

// Appends records and rewrites earlier ones; each record carries its value twice so a torn
// write would show. After every post it reports the number of records posted on the pipe.
void writeForever(const std::string& path, int pipeFd, unsigned seed) {
    std::mt19937 rng(seed);
    Table t;
    t.setPath(path);
    t.open();
    for (long i = t.RecCount() + 1;; ++i) {
        t.Append();
        std::string v = std::to_string(i) + "-" + std::string(rng() % 30, 'x');
        t.setString("NAME", v);
        t.setString("COPY", v);
        t.setInteger("NUM", i);
        t.Post();
        if (t.RecCount() > 3) {
            t.GoTo(1 + long(rng() % uint32_t(t.RecCount())));
            t.Edit();
            std::string w = "e" + std::to_string(i) + std::string(rng() % 40, 'y');
            t.setString("NAME", w);
            t.setString("COPY", w);
            t.Post();
        }
        long n = t.RecCount();
        if (::write(pipeFd, &n, sizeof n) != sizeof n) _exit(3);
    }
}

// The child must never return into the test runner.
[[noreturn]] void writer(const std::string& path, int pipeFd, unsigned seed) {
    try {
        writeForever(path, pipeFd, seed);
    } catch (...) {
    }
    _exit(4);
}

} // namespace

TEST(CrashSafety, KilledWriterLeavesWholeOldOrNewRecords) {
    TempDir dir;
    const std::string path = dir.file("CRASH.DBF");
    createTable(path, {{"NAME", 'C', 60, 0}, {"NUM", 'N', 8, 0}, {"COPY", 'C', 60, 0}});
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        ASSERT_GT(t.IndexTag("BYNAME", "UPPER(NAME)", false, false), 0);
    }
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(path, fds[1], rng());
        }
        ::close(fds[1]);
        ::usleep(1000 + rng() % 30000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        long posted = 0, n = 0;
        while (::read(fds[0], &n, sizeof n) == sizeof n)
            posted = n;
        ::close(fds[0]);

        Table t;
        t.setPath(path);
        ASSERT_NO_THROW(t.open());
        EXPECT_GE(t.RecCount(), posted) << "a posted record was lost";
        t.SetOrder(t.TagArea("BYNAME"));
        long seen = 0;
        for (t.First(); !t.Eof(); t.Next(), ++seen) {
            ASSERT_EQ(t.getString("NAME"), t.getString("COPY")) << "torn record " << t.RecNo();
            ASSERT_FALSE(t.getString("NAME").empty()) << "record " << t.RecNo();
        }
        EXPECT_EQ(seen, t.RecCount()) << "the index walks every record";
    }
}
