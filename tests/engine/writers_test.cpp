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
