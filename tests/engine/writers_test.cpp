// Several writers on one table: appends from other processes are never written over, and the
// index file written last describes every record.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::engine;
using namespace qv::test;

namespace {

// Appends `count` records named "<who>-<i>", one post at a time or in batches of `batch`.
[[noreturn]] void appender(const std::string& path, char who, int count, int batch) {
    int status = 0;
    try {
        Table t;
        t.setPath(path);
        t.open();
        for (int i = 0; i < count;) {
            TableBatch b(t);
            for (int j = 0; j < batch && i < count; ++j, ++i) {
                t.Append();
                t.setString("NAME", std::string(1, who) + "-" + std::to_string(i));
                t.setInteger("NUM", i);
                if (!t.Post()) status = 5;
            }
        }
    } catch (...) {
        status = 4;
    }
    _exit(status);
}

} // namespace

TEST(Writers, TwoAppendingProcessesKeepEveryRecordAndTheIndexSeesThemAll) {
    TempDir dir;
    const std::string path = dir.file("SHARED.DBF");
    createTable(path, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 6, 0}});
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        ASSERT_GT(t.IndexTag("NAME", "NAME", false, false), 0) << t.lastError();
    }
    constexpr int kEach = 400;
    pid_t one = ::fork();
    if (one == 0) appender(path, 'a', kEach, 1);
    pid_t two = ::fork();
    if (two == 0) appender(path, 'b', kEach, 7);
    for (pid_t child : {one, two}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }

    Table t;
    t.setPath(path);
    t.open();
    ASSERT_EQ(t.RecCount(), 2 * kEach);
    std::set<std::string> names;
    for (long r = 1; r <= t.RecCount(); ++r) {
        t.GoTo(r);
        names.insert(t.getString("NAME"));
    }
    EXPECT_EQ(names.size(), size_t(2 * kEach)) << "a record was written over";
    ASSERT_EQ(t.SetOrder(t.TagArea("NAME")), 1);
    EXPECT_EQ(walk(t).size(), size_t(2 * kEach));
    for (const auto& f : t.faults())
        ADD_FAILURE() << f; // the count, the end marker and the index file all agree
}

// Readers beside writers see one state at a time: a record another writer is appending is not a
// fault, and neither is an index file a moment behind its table.
TEST(Writers, ReadersBesideWritersFindNothingToWarnAbout) {
    TempDir dir;
    const std::string path = dir.file("SHARED.DBF");
    createTable(path, {{"NAME", 'C', 12, 0}, {"NUM", 'N', 6, 0}});
    {
        Table t;
        t.setPath(path);
        t.setExclusive(true);
        t.open();
        ASSERT_GT(t.IndexTag("NAME", "NAME", false, false), 0) << t.lastError();
    }
    pid_t writers[] = {::fork(), 0};
    if (writers[0] == 0) appender(path, 'a', 300, 1);
    writers[1] = ::fork();
    if (writers[1] == 0) appender(path, 'b', 300, 5);
    std::vector<std::string> faults;
    long lastCount = 0;
    for (bool running = true; running;) {
        running = false;
        for (pid_t& w : writers)
            if (w && ::waitpid(w, nullptr, WNOHANG) == 0) running = true;
        Table t;
        t.setPath(path);
        t.setReadOnly(true);
        t.open();
        t.SetOrder(t.TagArea("NAME"));
        long n = 0;
        t.forEachVisible([&](long) { return ++n, true; });
        EXPECT_EQ(n, t.RecCount()) << "the index and the count come from one state";
        EXPECT_GE(t.RecCount(), lastCount);
        lastCount = t.RecCount();
        faults.insert(faults.end(), t.faults().begin(), t.faults().end());
    }
    for (const auto& f : faults)
        ADD_FAILURE() << f;
    EXPECT_EQ(lastCount, 600);
}
