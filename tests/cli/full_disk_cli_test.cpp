// Every command that writes, on a disk that fills up at any point of its work (a preloaded library
// lets files grow by a given number of bytes, then refuses like a full disk): the command ends with
// its failure code and a message naming the file, never with an abort; the tables it touched read
// as before (or, for the commands that keep what they wrote before the failure and say so, as
// before plus whole records), their index files agree with them, and no file is left half-written
// or lying about.
#include "support/process.h"
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

using namespace qv::test;
using qv::engine::Table;

namespace {

namespace fs = std::filesystem;

struct TableState {
    std::vector<std::string> records;         // the bytes of each record, deletion flag first
    std::vector<std::vector<long>> tagOrders; // record numbers in the order of each tag
    std::vector<std::string> faults;
};

TableState stateOf(const std::string& path) {
    TableState s;
    Table t;
    t.setPath(path);
    t.setReadOnly(true);
    t.open();
    t.SetDeleted(false);
    const size_t length = [&] {
        size_t n = 1;
        for (const auto& f : t.fields())
            n += f.width;
        return n;
    }();
    for (long r = 1; r <= t.RecCount(); ++r)
        s.records.emplace_back(reinterpret_cast<const char*>(t.recordData(r)), length);
    for (const auto& tag : t.tags()) {
        t.SetOrder(t.TagArea(tag.name)); // compares the tag with the records
        s.tagOrders.emplace_back();
        t.forEachVisible([&](long r) {
            s.tagOrders.back().push_back(r);
            return true;
        });
    }
    s.faults = t.faults();
    return s;
}

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

struct Case {
    const char* name;
    std::vector<std::string> args; // relative to the work folder
    std::string input;
    std::vector<std::string> kept;    // tables that must read as before
    std::vector<std::string> created; // files that must not be there after a failure
    std::string named;                // the message names this file
    int failure = 2;
    bool keepsWhatItWrote = false;      // records written before the failure stay (and the command says so)
    std::vector<std::string> mayStay{}; // whole tables made before the failure
};

class FullDiskCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        base_ = new TempDir;
        const std::string b = base_->path().string() + "/";
        ::setenv("QUORVANE_SETTINGS", (b + "settings.ini").c_str(), 1);
        // Imports keep a copy of the table in the data folder first; it must be the test's own.
        ::setenv("QUORVANE_DATA_DIR", (b + "data").c_str(), 1);
        auto must = [](std::vector<std::string> args, const std::string& input = {}) {
            args.insert(args.begin(), QV_CLI_PATH);
            const auto r = runProcess(args, input);
            ASSERT_EQ(r.code, 0) << args[1] << ": " << r.err;
        };
        std::string talkgroups, numbered;
        for (int i = 1; i <= 300; ++i) {
            talkgroups += "Metro\t" + std::to_string(1000 + i) + "\tUnit " + std::to_string(i) + "\t\tFire\n";
            numbered += "name" + std::to_string(i % 37) + "\t" + std::to_string(i) + "\n";
        }
        must({"tg-new", b + "QV.DBF"});
        must({"tg-add", b + "QV.DBF"}, talkgroups);
        fs::create_directory(b + "ref");
        fs::create_directory(b + "empty");
        must({"ref-init", b + "ref"});
        must({"ch-new", b + "CH.DBF"});
        must({"ch-add", b + "CH.DBF"}, "\t1\tFM\t851.0125\n\t2\tFM\t852.5\n");
        must({"dbf-create", b + "D.DBF", "--fields", "NAME:C:20,NUM:N:6"});
        must({"dbf-append", b + "D.DBF"}, numbered);
        must({"dbf-index", b + "D.DBF", "NAME", "UPPER(NAME)"});
        must({"dbf-index", b + "D.DBF", "NUM", "NUM", "--unique", "--descending"});
        must({"dbf-delete", b + "D.DBF", "5", "6", "7"});
        must({"dbf-create", b + "BL.DBF", "--fields",
              "Mode:C:3,Channel:N:4,Frequency:N:15:9,Bank:C:4,Class:C:20,Service:C:44,AlphaTag:C:20,"
              "Delay:L:1,ChannelLoc:L:1,BankLockOu:L:1,Tone:N:10:5,Tape:L:1,Attenuate:L:1,StepSize:N:15:9,"
              "BeepAlert:L:1,DelayAmt:N:3,Trunked:L:1"});
        must({"dbf-append", b + "BL.DBF"}, "BNK\t0\t0\tA\tPolice\nFM\t40\t460.1\tA\t\t\tONE\n");
        std::ofstream(b + "in.txt") << "ID,Name\r\n100,Engine\r\n200,Ladder\r\n300,Tower\r\n";
        std::ofstream(b + "f.csv") << "851.0125,1\r\n866.0125,3\r\n";
        std::ofstream(b + "ch.csv") << "7,460.5250,FM\r\n8,151.0,AM\r\n";
    }
    static void TearDownTestSuite() {
        delete base_;
        base_ = nullptr;
    }

    // What a run left: the tables the command changed and the sizes of the files it made.
    struct Outcome {
        std::vector<TableState> tables;
        std::vector<std::uintmax_t> sizes; // of `created`; -1 when missing
    };

    // Runs `c` on a fresh copy of the files with room for `room` bytes (-1: as much as it needs);
    // false once it succeeded, having checked that it then did the whole job, as `reference` did.
    bool failsWithin(const Case& c, long room, Outcome* reference) {
        TempDir work;
        fs::copy(base_->path(), work.path(), fs::copy_options::recursive);
        const std::string w = work.path().string() + "/";
        std::vector<TableState> before;
        for (const auto& t : c.kept)
            before.push_back(stateOf(w + t));
        const auto filesBefore = listing(work.path());

        // Run in the work folder, so that the arguments and the messages hold the names as given.
        std::vector<std::string> args{QV_CLI_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const fs::path home = fs::current_path();
        fs::current_path(work.path());
        ::setenv("LD_PRELOAD", QV_FULL_DISK_PRELOAD, 1);
        if (room >= 0) ::setenv("QV_DISK_FREE_BYTES", std::to_string(room).c_str(), 1);
        const auto r = runProcess(args, c.input);
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("QV_DISK_FREE_BYTES");
        fs::current_path(home);
        const std::string what = std::string(c.name) + " with " + std::to_string(room) + " bytes free";
        if (r.code == 0) {
            Outcome done;
            for (const auto& t : c.kept)
                done.tables.push_back(stateOf(w + t));
            for (const auto& f : c.created)
                done.sizes.push_back(fs::exists(w + f) ? fs::file_size(w + f) : std::uintmax_t(-1));
            if (room < 0) {
                *reference = done;
                return false;
            }
            // Exit 0 means the job was done: the same records and files as with room enough.
            for (size_t i = 0; i < c.kept.size(); ++i) {
                EXPECT_EQ(done.tables[i].records, reference->tables[i].records) << what << ": " << c.kept[i];
                EXPECT_EQ(done.tables[i].tagOrders, reference->tables[i].tagOrders)
                    << what << ": " << c.kept[i];
            }
            EXPECT_EQ(done.sizes, reference->sizes) << what << ": the files it made";
            return false;
        }
        if (room < 0) {
            ADD_FAILURE() << c.name << " failed with room enough: " << r.err;
            return false;
        }

        EXPECT_EQ(r.code, c.failure) << what << ": " << r.err;
        EXPECT_NE((r.err + r.out).find(c.named), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.err.find("internal error"), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.err.find("terminate"), std::string::npos) << what << ": " << r.err;
        for (size_t i = 0; i < c.kept.size(); ++i) {
            TableState after;
            try {
                after = stateOf(w + c.kept[i]);
            } catch (const qv::engine::EngineError& e) {
                ADD_FAILURE() << what << ": " << c.kept[i] << " no longer opens: " << e.what();
                continue;
            }
            EXPECT_TRUE(after.faults.empty()) << what << ": " << c.kept[i] << ": " << after.faults[0];
            if (c.keepsWhatItWrote) {
                EXPECT_GE(after.records.size(), before[i].records.size()) << what << ": " << c.kept[i];
                after.records.resize(before[i].records.size());
            } else {
                EXPECT_EQ(after.tagOrders, before[i].tagOrders) << what << ": " << c.kept[i];
            }
            EXPECT_EQ(after.records, before[i].records) << what << ": " << c.kept[i];
        }
        for (const auto& f : c.created)
            EXPECT_FALSE(fs::exists(w + f)) << what << " left " << f;
        const auto filesAfter = listing(work.path());
        for (const auto& f : filesAfter) {
            if (filesBefore.contains(f)) continue;
            if (std::find(c.mayStay.begin(), c.mayStay.end(), f) == c.mayStay.end()) {
                ADD_FAILURE() << what << " left " << f;
            } else if (f.ends_with(".DBF")) {
                // Its index may be missing (the next open builds it), never its records.
                try {
                    stateOf(w + f);
                } catch (const qv::engine::EngineError& e) {
                    ADD_FAILURE() << what << " left " << f << ", which does not open: " << e.what();
                }
            }
        }
        return true;
    }

    void sweep(const Case& c) {
        // From a disk already full to one that runs out late in the work, until the command succeeds.
        Outcome reference;
        if (failsWithin(c, -1, &reference)) return;
        for (long room : {0L, 1L, 600L, 3000L, 9000L, 30000L, 120000L, 480000L})
            if (!failsWithin(c, room, &reference)) return;
        ADD_FAILURE() << c.name << " failed even with 480000 bytes free";
    }

    static TempDir* base_;
};

TempDir* FullDiskCli::base_ = nullptr;

std::string manyTalkgroups() {
    std::string rows;
    for (int i = 1; i <= 200; ++i)
        rows += "County\t" + std::to_string(5000 + i) + "\tAdded " + std::to_string(i) + "\n";
    return rows;
}

TEST_F(FullDiskCli, TableCommandsFailWholeAndNameTheTable) {
    std::string records;
    for (int i = 1; i <= 200; ++i)
        records += "added" + std::to_string(i) + "\t" + std::to_string(1000 + i) + "\n";
    const Case cases[] = {
        {"dbf-create", {"dbf-create", "NEW.DBF", "--fields", "A:C:10"}, "", {}, {"NEW.DBF"}, "NEW.DBF"},
        {"dbf-create --force",
         {"dbf-create", "D.DBF", "--fields", "A:C:10", "--force"},
         "",
         {"D.DBF"},
         {},
         "D.DBF"},
        {"dbf-append", {"dbf-append", "D.DBF"}, records, {"D.DBF"}, {}, "D.", 2, true},
        {"dbf-index", {"dbf-index", "D.DBF", "BOTH", "NAME+STR(NUM)"}, "", {"D.DBF"}, {}, "D."},
        {"dbf-delete", {"dbf-delete", "D.DBF", "--filter", "NUM>20"}, "", {"D.DBF"}, {}, "D."},
        {"dbf-update",
         {"dbf-update", "D.DBF", "--filter", "NUM>20", "NAME=changed"},
         "",
         {"D.DBF"},
         {},
         "D."},
        {"dbf-recall", {"dbf-recall", "D.DBF", "5", "6", "7"}, "", {"D.DBF"}, {}, "D."},
        {"dbf-pack", {"dbf-pack", "D.DBF"}, "", {"D.DBF"}, {}, "D."},
    };
    for (const auto& c : cases)
        sweep(c);
}

TEST_F(FullDiskCli, DatabaseAndBankCommandsFailWholeAndNameTheFile) {
    const Case cases[] = {
        {"tg-new", {"tg-new", "NEW.DBF"}, "", {}, {"NEW.DBF", "NEW.CDX"}, "NEW.DBF"},
        {"tg-new --force", {"tg-new", "QV.DBF", "--force"}, "", {"QV.DBF"}, {}, "QV.DBF"},
        {"tg-add one", {"tg-add", "QV.DBF"}, "County\t77\tOne\n", {"QV.DBF"}, {}, "QV."},
        {"tg-add many", {"tg-add", "QV.DBF"}, manyTalkgroups(), {"QV.DBF"}, {}, "QV."},
        {"tg-open", {"tg-open", "QV.DBF"}, "", {"QV.DBF"}, {}, "QV."},
        {"ch-new", {"ch-new", "NEW.DBF"}, "", {}, {"NEW.DBF", "NEW.CDX"}, "NEW.DBF"},
        {"ch-add", {"ch-add", "CH.DBF"}, "\t3\tFM\t853.0\n\t4\tFM\t854.0\n", {"CH.DBF"}, {}, "CH."},
        {"ch-import-bl", {"ch-import-bl", "BL.DBF", "NEW.DBF"}, "", {}, {"NEW.DBF", "NEW.CDX"}, "NEW.DBF"},
        // Each reference table is made whole or not at all; those made before the failure stay.
        {"ref-init",
         {"ref-init", "empty"},
         "",
         {},
         {},
         "NOT OPEN",
         1,
         false,
         {"empty/QVSYSTMS.DBF", "empty/QVSYSTMS.CDX", "empty/QVFREQS.DBF", "empty/QVFREQS.CDX",
          "empty/QVUSERS.DBF", "empty/QVUSERS.CDX", "empty/QVCLSSES.DBF", "empty/QVCLSSES.CDX"}},
    };
    for (const auto& c : cases)
        sweep(c);
}

TEST_F(FullDiskCli, ImportsKeepWholeRecordsAndExportsLeaveNoFile) {
    const Case cases[] = {
        {"tg-import",
         {"tg-import", "QV.DBF", "in.txt", "--map", "Talkgroup=1,CH_Name=2", "--system", "Metro",
          "--skip-header"},
         "",
         {"QV.DBF"},
         {},
         "QV.",
         2,
         true},
        {"ch-import-text",
         {"ch-import-text", "CH.DBF", "ch.csv", "--map", "Channel=1,Frequency=2,Mode=3"},
         "",
         {"CH.DBF"},
         {},
         "CH.",
         2,
         true},
        {"freq-import",
         {"freq-import", "--refdir", "ref", "f.csv", "--system", "Metro", "--map", "Frequency=1,Channel=2"},
         "",
         {"ref/QVFREQS.DBF"},
         {},
         "QVFREQS.",
         2,
         true},
        // An export that cannot be written ends as every failed export does (exit 1).
        {"export csv",
         {"export", "csv", "--db", "QV.DBF", "--refdir", "ref", "OUT.CSV"},
         "",
         {},
         {"OUT.CSV"},
         "OUT.CSV",
         1},
        {"export grp",
         {"export", "grp", "--db", "QV.DBF", "--refdir", "ref", "OUTGRP.TXT"},
         "",
         {},
         {"OUTGRP.TXT"},
         "OUTGRP.TXT",
         1},
        {"export html",
         {"export", "html", "--db", "QV.DBF", "--refdir", "ref", "OUT.HTM"},
         "",
         {},
         {"OUT.HTM"},
         "OUT.HTM",
         1},
        {"print-pdf", {"print-pdf", "--db", "QV.DBF", "OUT.PDF"}, "", {}, {"OUT.PDF"}, "OUT.PDF"},
    };
    for (const auto& c : cases)
        sweep(c);
}

} // namespace
