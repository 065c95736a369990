// A write that fails (a full disk, an I/O error) at any point of an operation: the operation says
// so, and the table stays whole: count, end marker and index file agree, and its records are
// those from before, or from after, or (for a batch) those before plus the ones written before
// the failure.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace qv::engine;
using namespace qv::test;

namespace {

struct State {
    std::vector<std::string> records; // deletion flag, then the values
    std::vector<std::string> tags;
    std::vector<std::string> faults;
    bool operator==(const State& o) const { return records == o.records && tags == o.tags; }
};

State stateOf(const std::string& path) {
    State s;
    Table t;
    t.setPath(path);
    t.setReadOnly(true);
    t.open();
    t.SetDeleted(false);
    for (const auto& tag : t.tags()) {
        s.tags.push_back(tag.name);
        t.SetOrder(t.TagArea(tag.name)); // reads the tag and compares it with the records
    }
    for (long r = 1; r <= t.RecCount(); ++r) {
        t.GoTo(r);
        s.records.push_back((t.Deleted() ? "*" : " ") + t.getString("NAME") + "|" + t.getString("NUM"));
    }
    s.faults = t.faults();
    return s;
}

void openTable(Table& t, const std::string& path, bool exclusive) {
    t.setPath(path);
    t.setExclusive(exclusive);
    t.open();
}

void appendNamed(Table& t, const std::string& name, int num) {
    t.Append();
    t.setString("NAME", name);
    t.setInteger("NUM", num);
    if (!t.Post()) throw EngineError("refused");
}

// Returns false when the operation reported a failure (a thrown EngineError or a 0 result).
using Operation = std::function<bool(const std::string& path, const std::string& dir)>;

struct Case {
    const char* what;
    Operation run;
    bool partialKept; // a batch may keep the records written before the failure
};

const Case kCases[] = {
    {"append one",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, false);
         appendNamed(t, "new", 7);
         return true;
     },
     false},
    {"append a batch",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, false);
         TableBatch batch(t);
         for (int i = 0; i < 4; ++i)
             appendNamed(t, "batch" + std::to_string(i), 10 + i);
         return true;
     },
     true},
    {"edit one",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, false);
         t.GoTo(3);
         t.Edit();
         t.setString("NAME", "aaa first now");
         return t.Post();
     },
     false},
    {"delete one",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, false);
         t.GoTo(2);
         t.Delete();
         return true;
     },
     false},
    {"pack",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, true);
         return t.Pack() != 0;
     },
     false},
    {"index",
     [](const std::string& p, const std::string&) {
         Table t;
         openTable(t, p, true);
         return t.IndexTag("NUM", "NUM", false, true) != 0;
     },
     false},
    {"append from",
     [](const std::string& p, const std::string& dir) {
         Table t;
         openTable(t, p, false);
         return t.AppendFrom(dir + "/SOURCE.DBF", 2) != 0;
     },
     true},
};

void makeBase(const std::string& dir) {
    createTable(dir + "/BASE.DBF", {{"NAME", 'C', 14, 0}, {"NUM", 'N', 6, 0}});
    createTable(dir + "/SOURCE.DBF", {{"NAME", 'C', 14, 0}, {"NUM", 'N', 6, 0}});
    Table t;
    openTable(t, dir + "/BASE.DBF", true);
    ASSERT_GT(t.IndexTag("NAME", "UPPER(NAME)", false, false), 0);
    for (int i = 1; i <= 6; ++i)
        appendNamed(t, "rec" + std::to_string(i), i);
    t.GoTo(5);
    t.Delete();
    Table s;
    openTable(s, dir + "/SOURCE.DBF", false);
    for (int i = 1; i <= 3; ++i)
        appendNamed(s, "from" + std::to_string(i), 100 + i);
}

void copyBase(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::copy_file(dir + "/BASE.DBF", dir + "/T.DBF", fs::copy_options::overwrite_existing);
    fs::copy_file(dir + "/BASE.CDX", dir + "/T.CDX", fs::copy_options::overwrite_existing);
}

} // namespace

TEST(WriteFailures, EveryFailingWriteIsReportedAndLeavesTheTableWhole) {
    TempDir dir;
    const std::string d = dir.path().string(), path = dir.file("T.DBF");
    makeBase(d);
    copyBase(d);
    const State before = stateOf(path);
    ASSERT_TRUE(before.faults.empty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        copyBase(d);
        ASSERT_TRUE(c.run(path, d));
        const State after = stateOf(path);
        ASSERT_NE(after, before);
        int failures = 0;
        for (long n = 1; n < 100; ++n) {
            SCOPED_TRACE("failing write " + std::to_string(n));
            copyBase(d);
            injectWriteFailure(n, ENOSPC);
            bool reported = false;
            try {
                reported = !c.run(path, d);
            } catch (const EngineError& e) {
                reported = true;
                EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
                    << e.what();
            }
            const bool fired = !writeFailurePending();
            injectWriteFailure(0, 0);
            if (!fired) break;
            ++failures;
            EXPECT_TRUE(reported) << "a failed write was reported as success";
            const State now = stateOf(path);
            for (const auto& f : now.faults)
                ADD_FAILURE() << f;
            bool expected = now == before || now == after;
            // A packed table whose new index file could not take the old one's place loses it,
            // and the message says so.
            if (!expected && std::string(c.what) == "pack")
                expected = now.records == after.records && now.tags.empty();
            if (!expected && c.partialKept && now.tags == before.tags &&
                now.records.size() > before.records.size() && now.records.size() < after.records.size())
                expected = std::equal(now.records.begin(), now.records.end(), after.records.begin());
            EXPECT_TRUE(expected) << now.records.size() << " records";
        }
        EXPECT_GE(failures, 1);
    }
}
