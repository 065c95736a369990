// The commands end to end over a pseudo-terminal: ch-upload with a scanner that alters one write
// exits 1 with the difference after its status lines; snapshot-list names the snapshot and
// snapshot-restore puts the old channels back; an unwritable data folder stops the upload.
#include "scanner/pty_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/quiet_prompter.h"
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>

namespace qv::snapshots {
namespace {

// Gives each test its own folder with a bank file of three channels, then runs the command-line
// program as a separate process against a simulated scanner served on a device path. Tests set the
// scanner's memory and faults before start() and mostly call stop() before looking at the memory
// again. What the program did is judged from its exit code, its two output streams, the files it
// left and the scanner's state.
struct SnapshotCommands : ::testing::Test {
    test::TempDir dir;
    std::string bank = dir.file("BANK.DBF");
    std::string data = dir.file("data");

    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        // Uses the same settings file the environment variable names. Everything opened here is
        // local to SetUp, so the bank file is closed again before a command opens it.
        core::SettingsStore settings(QString::fromStdString(dir.file("settings.ini")));
        core::QuietPrompter prompter;
        channels::BankFile file(settings, prompter);
        ASSERT_TRUE(file.newFile(QString::fromStdString(bank)));
        auto& t = file.table();
        for (int n = 1; n <= 3; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", "NFM");
            // Gives 151.0125, 151.0250 and 151.0375 MHz; the scanner is later loaded with
            // frequencies near 460 MHz, so the two sources can't be confused.
            t.setFloat("Frequency", 151.0 + 0.0125 * n);
            t.setString("AlphaTag", ("TAG " + std::to_string(n)).c_str());
            t.Post();
        }
        std::filesystem::create_directory(data);
    }
    // Takes the arguments by value because the program's path is put in front of them.
    test::ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), QV_CLI_PATH);
        return test::runProcess(args);
    }
};

TEST_F(SnapshotCommands, AlteredWriteExitsOneWithTheDifferenceAndRestoreBringsTheOldChannelsBack) {
    test::ServedScanner served(sim::BC780XLT);
    // The second lock-out written (channel 2) is kept the other way round.
    served.line.addFault({.kind = sim::Fault::Kind::AlterWrite, .match = "LO", .skip = 1, .count = 1});
    // Only channel 2 holds anything beforehand. That lets the end of the test tell a restored
    // channel from one restored to empty.
    served.scanner.state().channels[2].frequency = 4600125;
    served.scanner.state().channels[2].tag = "OLD TWO";
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();

    auto up = cli({"ch-upload", bank, "--port", port, "--model", "3", "--data", data});
    EXPECT_EQ(up.code, 1) << up.err;
    // A difference line holds channel, field, the value wanted and the value the scanner has. The
    // row says False for the lock-out and the altered write left True.
    const std::string tail = "3 channels written, 0 unchanged; none refused\n2\tChannelLO\tFalse\tTrue\n";
    ASSERT_GE(up.out.size(), tail.size());
    EXPECT_EQ(up.out.substr(up.out.size() - tail.size()), tail) << up.out;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the status line.
    EXPECT_EQ(up.out.rfind("Uploading...\n", 0), 0u) << up.out;

    auto list = cli({"snapshot-list", "--data", data});
    EXPECT_EQ(list.code, 0) << list.err;
    // The snapshot's name is the text before the first tab, and it is what snapshot-restore takes
    // as its argument.
    const std::string name = list.out.substr(0, list.out.find('\t'));
    EXPECT_NE(list.out.find("\tBC780XLT\tChannels 1-3\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1);

    // The model goes by name here and by number in the upload; both mean the same scanner.
    auto restore = cli({"snapshot-restore", name, "--port", port, "--model", "BC780XLT", "--data", data});
    EXPECT_EQ(restore.code, 0) << restore.out << restore.err;
    // One line per snapshot: the upload's, and the one the restore took of the memory it was about
    // to overwrite.
    const auto after = cli({"snapshot-list", "--data", data}).out;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2)
        << "the restore took a snapshot of its own first";
    served.stop();
    const auto& s = served.scanner.state();
    // Channel 1 was empty before the upload, so bringing it back means emptying it again.
    EXPECT_EQ(s.channels[1].frequency, 0);
    EXPECT_EQ(s.channels[2].frequency, 4600125);
    EXPECT_EQ(s.channels[2].tag, "OLD TWO");
    // The fault had count 1 and was spent during the upload, so the restore's lock-out writes went
    // through as sent.
    EXPECT_FALSE(s.channels[2].lockout);
}

TEST_F(SnapshotCommands, UnwritableDataFolderStopsTheUploadAndNoSnapshotGoesAhead) {
    test::ServedScanner served(sim::BC780XLT);
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();
    // A plain file stands where the data folder should be, so no folder can be made beneath it.
    // Unlike permission bits, this also holds when the tests run as root.
    std::ofstream(dir.file("file")) << "x";
    auto stopped = cli({"ch-upload", bank, "--port", port, "--model", "3", "--data", dir.file("file")});
    EXPECT_EQ(stopped.code, 1);
    // Even the "Uploading..." line is absent, which shows that the stop comes before the upload
    // begins.
    EXPECT_EQ(stopped.out, "");
    EXPECT_NE(stopped.err.find("The snapshot could not be written"), std::string::npos) << stopped.err;
    // With snapshot and verify both off the program needs no data folder, and none is given.
    auto plain = cli({"ch-upload", bank, "--port", port, "--model", "3", "--no-snapshot", "--no-verify"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    served.stop();
    EXPECT_EQ(served.scanner.state().channels[3].tag, "TAG 3");
}

TEST_F(SnapshotCommands, AnInterruptedSnapshotIsNeverListedAndItsLeftoversGo) {
    test::ServedScanner served(sim::BC780XLT, {}, 40); // slow enough to be caught in the middle
    served.scanner.state().channels[2].tag = "OLD TWO";
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();
    const QString snapshots = QString::fromStdString(data + "/Snapshots");
    QProcess upload;
    upload.start(QV_CLI_PATH,
                 {"ch-upload", QString::fromStdString(bank), "--port", QString::fromStdString(port),
                  "--model", "3", "--data", QString::fromStdString(data)});
    // The signal below needs the process id, which exists only once the process has started.
    ASSERT_TRUE(upload.waitForStarted());
    // Interrupted while the snapshot is being read, as Ctrl+C would.
    QElapsedTimer waited;
    waited.start();
    // The first folder to appear under Snapshots shows that a snapshot is under way. Hidden
    // entries have to be included, as the temporary's name starts with a dot. After ten seconds
    // the wait ends anyway, and the checks below then report what is missing.
    while (QDir(snapshots).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty() &&
           waited.elapsed() < 10000)
        QThread::msleep(5);
    ::kill(pid_t(upload.processId()), SIGINT);
    ASSERT_TRUE(upload.waitForFinished());
    const QStringList left =
        QDir(snapshots).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Must be fatal, since the next line reads the first entry.
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(".partial-")) << left[0].toStdString();

    const auto list = cli({"snapshot-list", "--data", data});
    EXPECT_EQ(list.code, 0);
    // An unfinished snapshot counts as none: the listing is empty, the notice goes to standard
    // error and the exit code is still 0.
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("No snapshots in"), std::string::npos) << list.err;
    // The next snapshot clears what the interrupted one left.
    const auto again = cli({"ch-upload", bank, "--port", port, "--model", "3", "--data", data});
    EXPECT_EQ(again.code, 0) << again.err;
    const QStringList now = QDir(snapshots).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Two entries also prove that the ".partial-" one is gone, because hidden names are listed
    // too. They come sorted by name, CDX ahead of DBF, which the check below relies on.
    ASSERT_EQ(now.size(), 2) << now.join(' ').toStdString(); // the bank file and its index
    EXPECT_TRUE(now[0].endsWith("_BC780XLT_CH1-3.CDX") && now[1].endsWith("_BC780XLT_CH1-3.DBF"))
        << now.join(' ').toStdString();
}

TEST_F(SnapshotCommands, ChDownloadLeavesAChannelItCannotReadAsTheFileHasIt) {
    test::ServedScanner served(sim::BC780XLT);
    served.scanner.state().channels[2].frequency = 4600125;
    served.scanner.state().channels[3].frequency = 4600250;
    // Count 2 spoils the first read of channel 2 and the second try as well; with 1 the retry
    // would succeed and nothing would be reported.
    served.line.addFault({.kind = sim::Fault::Kind::Garbled, .match = "MA002", .count = 2});
    ASSERT_TRUE(served.start());
    const auto r = cli({"ch-download", bank, "--port", served.device().toStdString(), "--model", "3",
                        "--start", "1", "--stop", "3"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Not read, even on a second try (left as they were): Channel 2\n"),
              std::string::npos)
        << r.err;
    const auto rows = cli({"ch-list", bank}).out;
    // 151.0250 is the file's own value. The scanner's 460.0125 MHz must not get into the row when
    // the reply could not be read.
    EXPECT_NE(rows.find("2\t151.0250\tNFM\tTAG 2"), std::string::npos) << rows;
    // Channel 3 did take the scanner's 460.0250 MHz, so the download carried on past the channel
    // it could not read.
    EXPECT_NE(rows.find("3\t460.0250"), std::string::npos) << rows;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(SnapshotCommands, ScannerFaultsAtSnapshotVerifyAndRestoreAreToldAndLoseNothing) {
    using Kind = sim::Fault::Kind;
    using State = sim::ScannerState;
    // One scanner fault and what the commands must make of it. The fault stays in force over both
    // commands of a case, so its skip has to count the matching commands of the upload as well as
    // those of the restore.
    struct Case {
        const char* what;
        // Lets skip matching commands through, then spoils count of them. MA003 with skip 1 spares
        // the snapshot's read and hits both tries of the verify. MA002 with skip 2 spares the
        // snapshot and the verify and hits the restore's own snapshot. LO with skip 3 spares the
        // upload's three lock-out writes and alters the first one of the restore, which is channel
        // 1.
        sim::Fault fault;
        std::vector<std::string> uploadFlags; // ch-upload's own, after the usual ones
        bool restore;                         // then snapshot-restore the snapshot it took
        int code;                             // of the last command
        // Each part may stand anywhere in the text, whereas outTail must be the very end of the
        // output.
        std::vector<std::string> err;         // its standard error holds these
        // An empty string fits any output, so those cases check nothing here.
        std::string outTail;                  // its standard output ends so
        std::function<void(const State&)> memory;
    };
    const std::string refused = "The snapshot could not read 1 item from the scanner, even on a second try: "
                                "Channel 2. Nothing was uploaded. Give --allow-incomplete-snapshot to "
                                "upload anyway.\n";
    // Memory as it was before the upload: only channel 2 holds anything, and a refused snapshot
    // must not have changed that.
    auto untouched = [](const State& s) {
        EXPECT_EQ(s.channels[1].frequency, 0);
        EXPECT_EQ(s.channels[2].tag, "OLD TWO");
        EXPECT_EQ(s.channels[3].tag, "");
    };
    // All three rows have reached the scanner. That also holds when only the verify failed, or
    // when a restore stopped before its first write.
    auto uploaded = [](const State& s) {
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(s.channels[size_t(n)].tag, QString("TAG %1").arg(n)) << n;
    };
    // Writing and verifying are reported apart: this line still says three channels were written
    // when the verify then finds a difference or can't read a channel.
    const std::string written = "3 channels written, 0 unchanged; none refused\n";
    // The snapshot reads channel 2 once, the verify once more, then a restore's own snapshot.
    const Case cases[] = {
        {"snapshot silent",
         {.kind = Kind::NoReply, .match = "MA002", .count = 2},
         {},
         false,
         1,
         {refused},
         "",
         untouched},
        {"snapshot garbled",
         {.kind = Kind::Garbled, .match = "MA002", .count = 2},
         {},
         false,
         1,
         {refused},
         "",
         untouched},
        {"snapshot cut short",
         {.kind = Kind::Truncated, .match = "MA002", .count = 2},
         {},
         false,
         1,
         {refused},
         "",
         untouched},
        {"verify silent",
         {.kind = Kind::NoReply, .match = "MA003", .skip = 1, .count = 2},
         {},
         false,
         1,
         {"Verify incomplete: 1 item could not be read (Channel 3)\n"},
         written,
         uploaded},
        {"verify cut short",
         {.kind = Kind::Truncated, .match = "MA003", .skip = 1, .count = 2},
         {},
         false,
         1,
         {"Verify incomplete: 1 item could not be read (Channel 3)\n"},
         written,
         uploaded},
        {"upload write dropped",
         {.kind = Kind::DropWrite, .match = "TA C", .skip = 1, .count = 1},
         {},
         false,
         1,
         {"Verify found 1 difference\n"},
         "3 channels written, 0 unchanged; none refused\n2\tAlphaTag\tTAG 2\tOLD TWO\n",
         [](const State& s) { EXPECT_EQ(s.channels[2].tag, "OLD TWO"); }},
        {"restore of an incomplete snapshot",
         {.kind = Kind::NoReply, .match = "MA002", .count = 2},
         {"--allow-incomplete-snapshot"},
         true,
         1,
         {"cannot bring back 1 item, left as the scanner has them: Channel 2\n",
          "Verified what was restored; 1 item the snapshot could not read was left as the scanner has "
          "them\n"},
         "",
         [](const State& s) {
             // Channels 1 and 3 were read as empty and are emptied again; the gap in the snapshot
             // holds back channel 2 alone.
             EXPECT_EQ(s.channels[1].frequency, 0);
             EXPECT_EQ(s.channels[2].tag, "TAG 2"); // not known, so not written
             EXPECT_EQ(s.channels[3].tag, "");
         }},
        {"restore's own snapshot garbled",
         {.kind = Kind::Garbled, .match = "MA002", .skip = 2, .count = 2},
         {},
         true,
         1,
         {"The snapshot could not read 1 item from the scanner, even on a second try: Channel 2. Nothing "
          "was uploaded. Give --allow-incomplete-snapshot to upload anyway.\n"},
         "",
         uploaded},
        {"restore write altered",
         {.kind = Kind::AlterWrite, .match = "LO", .skip = 3, .count = 1},
         {},
         true,
         1,
         {"Verify found 1 difference\n"},
         "1\tChannelLO\tFalse\tTrue\n",
         [](const State& s) {
             // The altered write leaves channel 1 locked out although the snapshot has False, and
             // the restore's verify has to say so. Channel 2 shows that the rest was still brought
             // back.
             EXPECT_TRUE(s.channels[1].lockout);
             EXPECT_EQ(s.channels[2].tag, "OLD TWO");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the array is the case's index, giving data-0, data-1 and
        // so on; this works only while c is a reference into cases. With a folder of its own, a
        // case finds just its own snapshots. The bank file is shared, as SetUp runs once for the
        // whole test.
        const std::string folder = dir.file(std::string("data-") + std::to_string(&c - cases));
        std::filesystem::create_directory(folder);
        test::ServedScanner served(sim::BC780XLT);
        served.line.addFault(c.fault);
        served.scanner.state().channels[2].frequency = 4600125;
        served.scanner.state().channels[2].tag = "OLD TWO";
        ASSERT_TRUE(served.start());
        const std::string port = served.device().toStdString();
        std::vector<std::string> args{"ch-upload", bank, "--port", port, "--model", "3", "--data", folder};
        args.insert(args.end(), c.uploadFlags.begin(), c.uploadFlags.end());
        test::ProcessResult run = cli(args);
        if (c.restore) {
            // A restore case needs an upload that succeeded. That includes the incomplete
            // snapshot, which --allow-incomplete-snapshot lets pass with exit code 0.
            ASSERT_EQ(run.code, 0) << run.err;
            const auto list = cli({"snapshot-list", "--data", folder}).out;
            // The mark must appear exactly when flags were given, as the one case with flags is
            // the one that allows an incomplete snapshot.
            EXPECT_EQ(contains(list, "\tINCOMPLETE: 1 item not read\n"), !c.uploadFlags.empty()) << list;
            // The folder holds a single snapshot at this point, so the first name in the list is
            // the upload's. From here on, run describes the restore.
            run = cli({"snapshot-restore", list.substr(0, list.find('\t')), "--port", port, "--model", "3",
                       "--data", folder});
        }
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        for (const std::string& part : c.err)
            EXPECT_TRUE(contains(run.err, part)) << run.err;
        // The length is tested first because the subtraction would wrap round on a shorter output
        // and compare would throw.
        EXPECT_TRUE(run.out.size() >= c.outTail.size() &&
                    run.out.compare(run.out.size() - c.outTail.size(), c.outTail.size(), c.outTail) == 0)
            << run.out;
        // A snapshot that stopped its upload left nothing behind, not even a hidden temporary.
        if (contains(run.err, "Nothing was uploaded") && !c.restore) {
            // Restore cases are left out: when a restore is refused, the snapshot from the upload
            // before it rightly stays in the folder.
            EXPECT_TRUE(std::filesystem::is_empty(folder + "/Snapshots"));
        }
        // The memory is read only after the scanner has stopped serving, so no command can still
        // be changing it.
        served.stop();
        c.memory(served.scanner.state());
    }
}

} // namespace
} // namespace qv::snapshots
