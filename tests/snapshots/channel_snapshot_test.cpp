// Channels around an upload, against the in-process simulator: the snapshot keeps what was there,
// the read-back finds a write the scanner lost or changed, and a restore brings the old memory back
// exactly; a snapshot that cannot be written stops the upload before anything is written.
#include "scanner/qstring_printer.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "channels/channel_rules.h"
#include "channels/channel_upload.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "snapshots/channel_snapshot.h"
#include "snapshots/snapshot_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

namespace qv::snapshots {
namespace {

// The memory lines of a dump: the first two lines are the mode and the current channel.
QString memory(const sim::ScannerState& state) {
    return sim::dumpText(state).section('\n', 2);
}

struct ChannelSnapshots : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    sim::InProcessScanner sim{scanner::BC780XLT};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    channels::BankFile file{settings, prompter};
    channels::ChannelRules rules{settings};
    QString data = QString::fromStdString(dir.file("data"));
    QStringList steps;

    void SetUp() override {
        link.setModel(scanner::BC780XLT);
        link.setSpeed(sim.line.bitsPerSecond());
        link.OpenScannerPort();
        // What the scanner held before: channels 1 to 3 set, 4 empty, bank A tagged.
        auto& s = sim.scanner.state();
        for (int n = 1; n <= 3; ++n) {
            sim::MemoryChannel& c = s.channels[size_t(n)];
            c.frequency = 1540000 + n * 125;
            c.mode = "AM";
            c.tag = QString("OLD %1").arg(n);
            c.tone = 5;
            c.delay = true;
            c.delayAmount = 4;
            c.step = "25K";
            c.record = n == 2;
        }
        s.banks[0].tag = "OLD BANK";
        ASSERT_TRUE(file.newFile(QString::fromStdString(dir.file("NEW.DBF"))));
        rules.attach(file.table());
        auto& t = file.table();
        for (int n = 1; n <= 4; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", "NFM");
            t.setFloat("Frequency", 851.0 + 0.0125 * n);
            t.setString("Tone", n % 2 ? "-100.0" : "23.0");
            t.setString("AlphaTag", ("NEW " + std::to_string(n)).c_str());
            t.setBool("ChannelLO", n == 3);
            t.setBool("BeepAlert", n == 4);
            t.setString("DelayAmt", "2");
            t.setString("StepSize", ".0125");
            t.Post();
        }
        t.Append();
        t.setInteger("Channel", 1);
        t.setString("Mode", "BNK");
        t.setString("AlphaTag", "NEW BANK");
        t.Post();
    }

    GuardedChannelUpload upload(bool snapshot = true,
                                IncompleteSnapshot incomplete = IncompleteSnapshot::Refuse) {
        return runGuardedChannelUpload(
            link, file.table(), prompter, settings, {.start = 1, .stop = 4},
            {.snapshot = snapshot, .verify = true, .dataFolder = data, .incomplete = incomplete}, {},
            [this](const QString& s) { steps << s; });
    }
    // Everything in the Snapshots folder, hidden entries too.
    QStringList snapshotFolderEntries() const {
        return QDir(snapshotFolder(data)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(ChannelSnapshots, SnapshotKeepsTheOldChannelsVerifyPassesRestoreBringsThemBack) {
    const QString before = memory(sim.scanner.state());
    const GuardedChannelUpload g = upload();
    ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    EXPECT_EQ(g.upload.written, 4);
    EXPECT_TRUE(g.verified) << g.verifyError.toStdString();
    EXPECT_TRUE(g.differences.empty()) << differenceLine(g.differences.front()).toStdString();
    EXPECT_EQ(sim.scanner.state().channels[2].tag, "NEW 2");
    EXPECT_EQ(sim.scanner.state().banks[0].tag, "NEW BANK");

    const auto list = listSnapshots(snapshotFolder(data));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, g.snapshotPath);
    EXPECT_EQ(list[0].model, "BC780XLT");
    EXPECT_EQ(list[0].rangeText(), "Channels 1-4");
    // The snapshot is a bank file with the channels as they were, the empty one included.
    engine::Table old;
    old.setPath(g.snapshotPath.toStdString());
    old.open();
    std::map<int, std::string> rows;
    for (old.First(); !old.Eof(); old.Next())
        rows[int(old.getInteger("Channel")) * 10 + (old.getString("Mode") == "BNK")] =
            QString::number(old.getFloat("Frequency"), 'f', 4).toStdString() + " " + old.getString("Mode") +
            " " + old.getString("AlphaTag");
    EXPECT_EQ(rows[10], "154.0125 AM OLD 1");
    EXPECT_EQ(rows[30], "154.0375 AM OLD 3");
    EXPECT_EQ(rows[40], "0.0000 FM ");
    EXPECT_EQ(rows[11], "0.0000 BNK OLD BANK");

    const GuardedChannelUpload r =
        restoreChannelSnapshot(link, prompter, settings, g.snapshotPath, {.dataFolder = data}, {}, {});
    ASSERT_FALSE(r.stoppedBeforeUpload) << r.error.toStdString();
    EXPECT_TRUE(r.verified && r.differences.empty());
    EXPECT_EQ(memory(sim.scanner.state()), before);
    // The restore kept what it overwrote as a snapshot of its own.
    EXPECT_EQ(listSnapshots(snapshotFolder(data)).size(), 2u);
}

TEST_F(ChannelSnapshots, ReadBackNamesTheChannelAndFieldTheScannerGotWrong) {
    struct Case {
        sim::Fault::Kind kind;
        QByteArray prefix;
        int skip;
        Difference expected;
    };
    const Case cases[] = {
        // The third lock-out written (channel 3) is stored the other way round.
        {sim::Fault::Kind::AlterWrite, "LO", 2, {"3", "ChannelLO", "True", "False"}},
        // The second channel's tag never arrives; the channel keeps its old one.
        {sim::Fault::Kind::DropWrite, "TA C", 1, {"2", "AlphaTag", "NEW 2", "OLD 2"}},
        // A frequency one step off: the last digit of the fourth "PM" write (step sizes go first).
        {sim::Fault::Kind::AlterWrite, "PM", 7, {"4", "Frequency", "851.0500", "851.0501"}},
        // The bank's tag is lost.
        {sim::Fault::Kind::DropWrite, "TA B", 0, {"Bank A", "AlphaTag", "NEW BANK", "OLD BANK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        sim.line.clearFaults();
        sim.line.addFault({.kind = c.kind, .match = c.prefix, .skip = c.skip, .count = 1});
        const GuardedChannelUpload g = upload(false);
        ASSERT_TRUE(g.verified) << g.verifyError.toStdString();
        ASSERT_EQ(g.differences.size(), 1u);
        EXPECT_EQ(g.differences[0], c.expected) << differenceLine(g.differences[0]).toStdString();
        // Put the old memory back for the next case.
        sim.line.clearFaults();
        for (int n = 1; n <= 3; ++n)
            sim.scanner.state().channels[size_t(n)].tag = QString("OLD %1").arg(n);
        sim.scanner.state().banks[0].tag = "OLD BANK";
    }
}

TEST_F(ChannelSnapshots, ASnapshotThatCannotBeWrittenStopsTheUploadBeforeAnyWrite) {
    // The data folder is a file, so no Snapshots folder can be made in it.
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString before = memory(sim.scanner.state());
    int writes = 0;
    sim.line.onCommand = [&](const QByteArray&, const QByteArray& reply) { writes += reply == "OK"; };
    const GuardedChannelUpload g = upload();
    EXPECT_TRUE(g.stoppedBeforeUpload);
    EXPECT_TRUE(g.error.startsWith("The snapshot could not be written:")) << g.error.toStdString();
    EXPECT_FALSE(g.upload.ran);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(memory(sim.scanner.state()), before);
    // Without the snapshot the same upload goes ahead.
    EXPECT_EQ(upload(false).upload.written, 4);
}

TEST_F(ChannelSnapshots, AChannelTheScannerDoesNotAnswerForStopsTheUploadBeforeAnyWrite) {
    struct Case {
        const char* what;
        sim::Fault::Kind kind;
        QByteArray match;
    };
    // Channel 2's snapshot read fails, and so does its second try.
    const Case cases[] = {
        {"silent", sim::Fault::Kind::NoReply, "MA002"},
        {"garbled", sim::Fault::Kind::Garbled, "MA002"},
        {"cut short", sim::Fault::Kind::Truncated, "MA002"},
        {"tag read silent after a good channel read", sim::Fault::Kind::NoReply, "TA C 002"},
        {"tone read garbled", sim::Fault::Kind::Garbled, "CS"},
    };
    const QString before = memory(sim.scanner.state());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.line.clearFaults();
        // The tone read is the second channel's: one tone read per channel comes before it.
        sim.line.addFault({.kind = c.kind, .match = c.match, .skip = c.match == "CS" ? 1 : 0, .count = 2});
        const GuardedChannelUpload g = upload();
        EXPECT_TRUE(g.stoppedBeforeUpload);
        EXPECT_TRUE(g.snapshotIncomplete);
        EXPECT_FALSE(g.upload.ran);
        EXPECT_EQ(g.snapshotUnread, QStringList{"Channel 2"});
        EXPECT_EQ(g.error, "The snapshot could not read 1 item from the scanner, even on a second try: "
                           "Channel 2. Nothing was uploaded.");
        EXPECT_EQ(memory(sim.scanner.state()), before);
        EXPECT_TRUE(snapshotFolderEntries().isEmpty()) << snapshotFolderEntries().join(' ').toStdString();
    }
    // One failure alone is mended by the second try.
    sim.line.clearFaults();
    sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "MA002", .count = 1});
    const GuardedChannelUpload g = upload();
    EXPECT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    EXPECT_TRUE(g.snapshotUnread.isEmpty());
    EXPECT_TRUE(listSnapshots(snapshotFolder(data)).at(0).unread.isEmpty());
}

TEST_F(ChannelSnapshots, AnIncompleteSnapshotIsKeptMarkedAndItsRestoreLeavesTheUnreadChannelAlone) {
    sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "MA002", .count = 2});
    const GuardedChannelUpload g = upload(true, IncompleteSnapshot::Allow);
    ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    EXPECT_EQ(g.snapshotUnread, QStringList{"Channel 2"});
    EXPECT_TRUE(steps.contains("Snapshot saved, incomplete (1 item not read): " +
                               QDir::toNativeSeparators(g.snapshotPath)))
        << steps.join('\n').toStdString();
    EXPECT_TRUE(g.verified && g.differences.empty() && g.unreadable.isEmpty());
    const auto list = listSnapshots(snapshotFolder(data));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].unread, QStringList{"Channel 2"});
    // The bank file itself stays a plain table: it simply has no row for channel 2.
    engine::Table old;
    old.setPath(g.snapshotPath.toStdString());
    old.open();
    std::set<int> channels;
    for (old.First(); !old.Eof(); old.Next())
        channels.insert(int(old.getInteger("Channel")));
    EXPECT_EQ(channels, (std::set<int>{1, 3, 4}));

    steps.clear();
    const GuardedChannelUpload r =
        restoreChannelSnapshot(link, prompter, settings, g.snapshotPath, {.dataFolder = data}, {},
                               [this](const QString& s) { steps << s; });
    ASSERT_FALSE(r.stoppedBeforeUpload) << r.error.toStdString();
    EXPECT_EQ(r.notRestored, QStringList{"Channel 2"});
    EXPECT_TRUE(steps.contains("This snapshot is incomplete; it cannot bring back 1 item, left as the "
                               "scanner has them: Channel 2"))
        << steps.join('\n').toStdString();
    const auto& s = sim.scanner.state();
    EXPECT_EQ(s.channels[1].tag, "OLD 1");
    EXPECT_EQ(s.channels[3].tag, "OLD 3");
    EXPECT_EQ(s.channels[4].frequency, 0);
    EXPECT_EQ(s.banks[0].tag, "OLD BANK");
    // Channel 2 keeps what the upload wrote: no guess of "empty" was written over it.
    EXPECT_EQ(s.channels[2].tag, "NEW 2");
    EXPECT_EQ(s.channels[2].frequency, 8510250);
}

TEST_F(ChannelSnapshots, ReadBackTellsAnUnreadChannelFromADifferenceAndReadsADifferenceTwice) {
    // The read-back of channel 3 goes unanswered twice: not a difference, not verified.
    sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "MA003", .count = 2});
    GuardedChannelUpload g = upload(false);
    ASSERT_TRUE(g.verified) << g.verifyError.toStdString();
    EXPECT_TRUE(g.differences.empty()) << differenceLine(g.differences.front()).toStdString();
    EXPECT_EQ(g.unreadable, QStringList{"Channel 3"});
    EXPECT_EQ(steps.last(), "Verify incomplete: 1 item could not be read (Channel 3)");
    EXPECT_EQ(sim.scanner.state().channels[3].tag, "NEW 3");

    // A well-formed but wrong tone under load, once: the second read shows the scanner is right.
    sim.line.clearFaults();
    steps.clear();
    int channelOneReads = 0;
    bool verifying = false;
    sim.line.onCommand = [&](const QByteArray& command, const QByteArray&) {
        channelOneReads += verifying && command == "MA001";
    };
    g = runGuardedChannelUpload(link, file.table(), prompter, settings, {.start = 1, .stop = 4},
                                {.snapshot = false, .verify = true, .dataFolder = data}, {},
                                [&](const QString& s) {
                                    steps << s;
                                    if (s != "Verifying...") return;
                                    verifying = true;
                                    sim.scanner.scriptReplies("CS", {"CS000"});
                                });
    ASSERT_TRUE(g.verified) << g.verifyError.toStdString();
    EXPECT_TRUE(g.differences.empty()) << differenceLine(g.differences.front()).toStdString();
    EXPECT_TRUE(g.unreadable.isEmpty());
    EXPECT_EQ(channelOneReads, 2);
    EXPECT_EQ(steps.last(), "Verified: the scanner holds what was written");
}

TEST_F(ChannelSnapshots, PlannedChannelsAreTheOnesTheUploadWrites) {
    // A row past the range, a priority row inside it, and one more channel row.
    auto& t = file.table();
    for (auto [channel, mode] : {std::pair{9, "FM"}, std::pair{3, "PRI"}, std::pair{60, "FM"}}) {
        t.Append();
        t.setInteger("Channel", channel);
        t.setString("Mode", mode);
        t.setFloat("Frequency", 851.5);
        t.Post();
    }
    const std::vector<long> selected{2, 4, 7, 8};
    struct Case {
        const char* what;
        channels::ChannelUploadOptions options;
    };
    const Case cases[] = {
        {"range", {.start = 1, .stop = 8}},
        {"range with the stop below the start", {.start = 4, .stop = 2}},
        {"selection to channel 101", {.start = 101, .stop = 200, .selectedOnly = true, .selected = selected}},
        {"selection with room for two",
         {.start = 40, .stop = 41, .selectedOnly = true, .selected = selected}},
        {"one row", {.start = 9, .stop = 9, .singleRow = 6}},
    };
    prompter.defaultAnswer = true; // go on when the selection does not fit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> planned = plannedChannels(t, c.options, link.model(), link.scannerModelName());
        channels::ChannelUpload upload(link, t, prompter);
        const auto sent = upload.run(c.options);
        std::set<int> written;
        for (const auto& p : sent.channelRows)
            written.insert(p.channel);
        for (const auto& p : sent.bankRows)
            written.insert(p.channel);
        EXPECT_EQ(planned, std::vector<int>(written.begin(), written.end()));
        EXPECT_FALSE(planned.empty());
    }
}

TEST(SnapshotNames, ListNewestFirstAndSkipOtherFiles) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QDateTime at(QDate(2026, 12, 15), QTime(10, 15, 2));
    const QString first = channelSnapshotName(folder, at, scanner::BC780XLT, 1, 500);
    EXPECT_EQ(first, "2026-12-15_101502_BC780XLT_CH1-500.DBF");
    QFile(QDir(folder).filePath(first)).open(QIODevice::WriteOnly);
    // The same second again gets a number, not the old name.
    const QString second = channelSnapshotName(folder, at, scanner::BC780XLT, 1, 500);
    EXPECT_EQ(second, "2026-12-15_101502_BC780XLT_CH1-500-2.DBF");
    QFile(QDir(folder).filePath(second)).open(QIODevice::WriteOnly);
    const QString bank = trunkedSnapshotName(folder, at.addSecs(60), scanner::BC250Family, 'B');
    EXPECT_EQ(bank, "2026-12-15_101602_BC250-796D_BANK-B");
    QDir(folder).mkdir(bank);
    QFile(QDir(folder).filePath("notes.txt")).open(QIODevice::WriteOnly);
    QDir(folder).mkdir("2026-12-15_101502_BC780XLT_CH1-5.DBF"); // a folder is no channel snapshot

    const auto list = listSnapshots(folder);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, bank);
    EXPECT_EQ(list[0].modelIndex, scanner::BC250Family);
    EXPECT_EQ(list[0].rangeText(), "Trunked bank B");
    EXPECT_EQ(list[1].name, second);
    EXPECT_EQ(list[2].modelIndex, scanner::BC780XLT);
    SnapshotInfo found;
    EXPECT_TRUE(findSnapshot(folder, first, &found));
    EXPECT_EQ(found.first, 1);
    EXPECT_EQ(found.last, 500);
    EXPECT_FALSE(findSnapshot(folder, "notes.txt", &found));
}

} // namespace
} // namespace qv::snapshots
