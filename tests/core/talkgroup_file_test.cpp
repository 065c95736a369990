// The talkgroup database file: New, Open with its probe, start-up, upgrades (killed at any step
// too), the default index.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "engine/file_io.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv::core;
using qv::engine::Table;

namespace {

struct TalkgroupFile : ::testing::Test {
    qv::test::TempDir dir;
    SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    ScriptedPrompter prompter;
    TalkgroupDatabase db{settings, prompter};
    int finished = 0;
    void SetUp() override {
        db.onFinished = [this] { ++finished; };
    }

    QString path(const char* name) { return QString::fromStdString(dir.file(name)); }

    // An older or foreign table: the talkgroup layout changed by `edit`.
    void makeTable(const char* name, std::function<void(std::vector<FieldLayout>&)> edit,
                   const std::vector<std::vector<std::string>>& rows = {}) {
        auto layout = talkgroupLayout();
        edit(layout);
        ASSERT_EQ(createTable(dir.file(name), layout), 0);
        Table t;
        t.setPath(dir.file(name));
        t.open();
        for (const auto& row : rows) {
            t.Append();
            for (size_t i = 0; i < row.size(); ++i)
                t.setString(layout[i].name, row[i]);
            t.Post();
        }
    }
};

} // namespace

TEST_F(TalkgroupFile, NewProposesTheFirstFreeNameAndOpensWithTheDefaultTag) {
    EXPECT_EQ(proposeFileName(QString::fromStdString(dir.path().string())), "QVFILE1.DBF");
    QFile(path("QVFILE1.DBF")).open(QIODevice::WriteOnly);
    QFile(path("QVFILE2.DBF")).open(QIODevice::WriteOnly);
    EXPECT_EQ(proposeFileName(QString::fromStdString(dir.path().string())), "QVFILE3.DBF");
    ASSERT_TRUE(db.newFile(path("QVFILE3.DBF")));
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(db.table().exclusive());
    EXPECT_EQ(db.table().fields().size(), 17u);
    EXPECT_GT(db.table().IndexOrder(), 0);
    EXPECT_EQ(db.caption(), "Quorvane for Windows - QVFILE3.DBF");
    EXPECT_EQ(settings.ReadString("Startup File", "Table Name", ""), "QVFILE3.DBF");
    EXPECT_EQ(settings.ReadString("Startup File", "Directory", ""),
              QString::fromStdString(dir.path().string() + "/"));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
    EXPECT_EQ(prompter.busyDepth, 0);
}

TEST_F(TalkgroupFile, OpenRefusesForeignLayoutsAndKeepsTheOpenFile) {
    ASSERT_TRUE(db.newFile(path("GOOD.DBF")));
    makeTable("F14.DBF", [](auto& l) { l.resize(14); });
    makeTable("F18.DBF", [](auto& l) { l.push_back({"Extra", 'C', 5, 0}); });
    makeTable("CHANCHAR.DBF", [](auto& l) { l[8] = {"Channel", 'C', 5, 0}; });
    for (const char* name : {"F14.DBF", "F18.DBF", "CHANCHAR.DBF"}) {
        prompter.log.clear();
        EXPECT_FALSE(db.openFile(path(name))) << name;
        EXPECT_EQ(prompter.log, QStringList{"message: Not a Quorvane File."});
        EXPECT_EQ(db.table().fileName(), "GOOD.DBF");
        EXPECT_TRUE(db.isOpen());
    }
    QFile junk(path("JUNK.DBF"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a table at all");
    junk.close();
    prompter.log.clear();
    EXPECT_FALSE(db.openFile(path("JUNK.DBF")));
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].contains("JUNK.DBF")) << "the engine's own error";
    EXPECT_EQ(db.table().fileName(), "GOOD.DBF");
}

TEST_F(TalkgroupFile, OldLayoutsAreUpgradedKeepingEveryValue) {
    struct Case {
        const char* name;
        std::function<void(std::vector<FieldLayout>&)> edit;
    } cases[] = {
        {"OLD15.DBF", [](auto& l) { l.resize(15); }},
        {"OLD16.DBF", [](auto& l) { l.resize(16); }},
        {"NARROW.DBF", [](auto& l) { l[2].width = 10; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTable(c.name, c.edit,
                  {{"Metro", "1203", "Dispatch", "City", "Police", "svc", "notes", "A", "3", "T", "20240315",
                    "txt", "2.5", "T", "00000001203"},
                   {"County", "55", "Fire Ops", "", "Fire"}});
        {
            Table t; // a deleted record goes away in the upgrade's pack
            t.setPath(dir.file(c.name));
            t.open();
            t.Append();
            t.setString("System", "Gone");
            t.Post();
            t.Delete();
        }
        prompter.log.clear();
        ASSERT_TRUE(db.openFile(path(c.name)));
        Table& t = db.table();
        ASSERT_EQ(t.fields().size(), 17u);
        EXPECT_EQ(t.fields()[2].width, 16);
        EXPECT_EQ(t.RecCount(), 2);
        EXPECT_GT(t.IndexOrder(), 0);
        t.First();
        EXPECT_EQ(t.getString("System"), "County");
        t.Next();
        EXPECT_EQ(t.getString("System"), "Metro");
        EXPECT_EQ(t.getString("CH_Name"), "Dispatch");
        EXPECT_EQ(t.getString("Channel"), "3");
        EXPECT_EQ(t.getString("Date"), "03/15/2024");
        EXPECT_EQ(t.getString("CustomNum"), "2.50000");
        EXPECT_TRUE(t.getBool("CustomLog"));
        EXPECT_FALSE(t.getBool("Record"));
        EXPECT_EQ(settings.ReadString("Startup File", "Table Name", ""), c.name);
        EXPECT_TRUE(prompter.log.contains("beep"));
        EXPECT_EQ(prompter.statusTexts, (QStringList{"Upgrading Database...", "Database Upgraded...", ""}));
        prompter.statusTexts.clear();
        EXPECT_EQ(prompter.busyDepth, 0) << "the hourglass is gone when the upgrade is done";
        // The temporary table of the upgrade does not stay behind.
        EXPECT_FALSE(QFile::exists(path("QVFILE1.DBF")));
        EXPECT_FALSE(QFile::exists(path("QVFILE1.CDX")));
    }
}

TEST_F(TalkgroupFile, StartupOpensTheRememberedFileAndAddsAMissingDefaultTag) {
    makeTable("NOTAG.DBF", [](auto&) {}, {{"b"}, {"A"}});
    settings.WriteString("Startup File", "Directory", QString::fromStdString(dir.path().string() + "/"));
    settings.WriteString("Startup File", "Table Name", "NOTAG.DBF");
    db.openStartupFile();
    ASSERT_TRUE(db.isOpen());
    ASSERT_GT(db.table().TagArea("Default"), 0);
    db.table().First();
    EXPECT_EQ(db.table().getString("System"), "A") << "shown in the Default order";
    db.close();

    settings.WriteString("Startup File", "Table Name", "DELETED.DBF");
    prompter.log.clear();
    db.openStartupFile();
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(prompter.log.isEmpty()) << "a missing start-up file is silent";
    EXPECT_EQ(db.caption(), "Quorvane for Windows");
}

// ------------------------------------------------------------------ interrupted upgrades

namespace {

// A 15-field file of two talkgroups and a deleted one, which the upgrade's pack drops.
void makeOld15(const std::string& path) {
    auto layout = talkgroupLayout();
    layout.resize(15);
    ASSERT_EQ(createTable(path, layout), 0);
    Table t;
    t.setPath(path);
    t.open();
    for (const char* system : {"Metro", "Gone", "County"}) {
        t.Append();
        t.setString("System", system);
        t.setString("Talkgroup", "100");
        t.Post();
    }
    t.GoTo(2);
    t.Delete();
}

std::vector<std::string> filesIn(const qv::test::TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Opens `path` in a child process that dies at the n-th step of the upgrade, as a kill would: no
// destructor, no cleanup. True when the child got that far.
bool openDiesAtStep(const std::string& settingsPath, const std::string& path, int n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        SettingsStore settings{QString::fromStdString(settingsPath)};
        ScriptedPrompter prompter;
        TalkgroupDatabase db{settings, prompter};
        int seen = 0;
        db.upgradeStepHook = [&](std::string_view) {
            if (++seen == n) _exit(42);
        };
        db.openFile(QString::fromStdString(path));
        _exit(db.isOpen() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

} // namespace

TEST(TalkgroupUpgradeKill, TheNextOpenFinishesTheUpgradeAndRemovesItsOwnLeftoversOnly) {
    qv::test::TempDir home;
    int steps = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        qv::test::TempDir dir;
        const std::string path = dir.file("OLD.DBF");
        makeOld15(path);
        const auto original = qv::test::readBytes(path);
        // A user's database of the name new files get, and the temporaries of replaces killed earlier.
        ASSERT_EQ(createTable(dir.file("QVFILE1.DBF"), talkgroupLayout()), 0);
        qv::test::writeBytes(dir.file(".OLD.DBF.k3Xq9z"), {'x'});
        qv::test::writeBytes(dir.file(".OLD.CDX.p0Lw2a"), {'y'});
        if (!openDiesAtStep(home.file("child.ini"), path, n)) break;
        ++steps;

        // Under the real name: the old file untouched, or the new one with every live record.
        const TableProbe probe = probeTable(path);
        ASSERT_TRUE(probe.opened);
        if (probe.fields.size() == 15) {
            EXPECT_EQ(qv::test::readBytes(path), original);
        } else {
            Table t;
            t.setPath(path);
            t.setReadOnly(true);
            t.open();
            EXPECT_EQ(t.RecCount(), 2) << "packed before it took the old file's place";
        }

        SettingsStore settings{QString::fromStdString(home.file("settings.ini"))};
        ScriptedPrompter prompter;
        TalkgroupDatabase db{settings, prompter};
        ASSERT_TRUE(db.openFile(QString::fromStdString(path)));
        for (const auto& line : prompter.log)
            EXPECT_FALSE(line.startsWith("message")) << line.toStdString();
        Table& t = db.table();
        EXPECT_EQ(t.fields().size(), 17u);
        EXPECT_EQ(t.RecCount(), 2);
        ASSERT_GT(t.IndexOrder(), 0);
        t.First();
        EXPECT_EQ(t.getString("System"), "County");
        db.close();
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"OLD.CDX", "OLD.DBF", "QVFILE1.DBF"}));
    }
    EXPECT_GE(steps, 3);
}

TEST_F(TalkgroupFile, LeftoversOfALiveWriterAreLeftAlone) {
    makeTable("SHARED.DBF", [](auto&) {}, {{"A"}});
    const std::string stale = dir.file(".SHARED.DBF.Ab12Cd");
    qv::test::writeBytes(stale, {'x'});
    // Another program in the middle of a replace holds its temporary.
    qv::engine::AtomicReplacement writing(dir.file("SHARED.DBF"));
    auto leftovers = qv::engine::replacementLeftovers(dir.file("SHARED.DBF"));
    ASSERT_EQ(leftovers.size(), 2u);
    const std::string live = leftovers[0] == stale ? leftovers[1] : leftovers[0];
    ASSERT_TRUE(db.openFile(path("SHARED.DBF")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(live)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stale)));
    db.close();
}
