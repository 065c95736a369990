// A scanner that goes away or falls silent part way is never reported as done: each command stops
// at the first sign, names the last item it finished, exits 1, and leaves the rest of the
// scanner's memory and of the bank file as they were. A single missed reply is no stop.
#include "scanner/pty_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/quiet_prompter.h"
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::snapshots {
namespace {

// Runs the command-line program as a separate process against a simulated scanner served on a
// device, with one fault planted on a chosen command. A case fills the scanner's memory, adds the
// fault, starts serving, runs the command and stops serving; only then are the exit code, the
// error text and the memory or bank file compared. The fixture supplies the temporary folder, the
// settings, the bank files and a reader for them, while fault() and silentFrom() describe where
// the scanner fails.
struct Case {
    const char* name;
    std::vector<std::string> args; // after the command; the port and model are added
    sim::Fault fault;
    // Expected exit code: 1 when the command had to stop, 0 when it got over the fault.
    int code;
    const char* says; // in standard error
    // The last channel the scanner holds as uploaded (upload cases), or the last row the bank
    // file gained (download cases); 0: none.
    int lastDone;
};

// Half of the 40 channels the scanner holds, so a complete upload still leaves channels 21 to 40
// to be checked as untouched.
constexpr int kRows = 20;

struct LostScanner : ::testing::Test {
    // Must stay ahead of data, whose initializer uses it.
    test::TempDir dir;
    std::string data = dir.file("data");

    // Points the settings variable at a file in the temporary folder, replacing any value already
    // set; bankFile() opens the same file. The data folder is made here because uploads are given
    // it with --data.
    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        std::filesystem::create_directory(data);
    }
    // A bank file with channels 1..rows at 151.0125 MHz and up, or an empty one.
    std::string bankFile(const char* name, int rows) {
        core::SettingsStore settings(QString::fromStdString(dir.file("settings.ini")));
        core::QuietPrompter prompter;
        channels::BankFile file(settings, prompter);
        const std::string path = dir.file(name);
        EXPECT_TRUE(file.newFile(QString::fromStdString(path)));
        auto& t = file.table();
        for (int n = 1; n <= rows; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", "NFM");
            t.setFloat("Frequency", 151.0 + 0.0125 * n);
            t.Post();
        }
        // The BankFile is local, so it is gone before the program under test opens this path.
        return path;
    }
    // The channels of a bank file, in file order.
    std::vector<int> channelsIn(const std::string& path) {
        // Opens the path with a table of its own, so it sees what the program left on disk.
        engine::Table t;
        t.setPath(path);
        t.open();
        std::vector<int> out;
        // Bank and priority rows also fill in Channel; a BNK row for bank A, for example, would
        // otherwise show up as an extra channel 1.
        for (t.First(); !t.Eof(); t.Next())
            if (t.getString("Mode") != "BNK" && t.getString("Mode") != "PRI")
                out.push_back(int(t.getInteger("Channel")));
        return out;
    }
    // Takes a copy of the arguments because the program's path has to go in front of them.
    test::ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), QV_CLI_PATH);
        return test::runProcess(args);
    }
};

// Skip lets that many matching commands through first. A count of -1 sets no limit, and an empty
// match fits every command. So a vanish on "MA003" with skip 1 spares the first read of channel 3
// and strikes the second.
sim::Fault fault(sim::Fault::Kind kind, const char* match, int skip = 0, int count = -1) {
    return {.kind = kind, .match = match, .skip = skip, .count = count};
}
// Nothing is answered from the first command that begins with `match` on.
sim::Fault silentFrom(const char* match) {
    // With onward set, one match is enough to silence everything after it, whatever those commands
    // begin with. A plain NoReply fault with a match would silence only the matching commands.
    return {.kind = sim::Fault::Kind::NoReply, .match = match, .count = 1, .onward = true};
}

TEST_F(LostScanner, ChannelCommandsStopAtTheFirstSignAndNameTheLastChannel) {
    using K = sim::Fault::Kind;
    const std::string up = "ch-upload", down = "ch-download";
    // The fault's channel fixes lastDone: a vanish on PM016 leaves 15 done, silence from MA013
    // leaves 12 read. The verify case skips one MA003 because the snapshot reads that channel
    // first; its upload is complete, so lastDone is kRows although the exit code is 1. A single
    // missed PM005 must be recovered from, with exit code 0 and all rows written.
    const Case cases[] = {
        {"upload, vanish at channel 16",
         {up, "--no-snapshot", "--no-verify"},
         fault(K::Vanish, "PM016"),
         1,
         "Uploading Stopped: Lost Contact with the Scanner. Last channel written: 15",
         15},
        {"upload, silent from the start",
         {up, "--no-snapshot", "--no-verify"},
         fault(K::NoReply, ""),
         1,
         "Uploading Stopped: No reply from the scanner. Last channel written: none",
         0},
        {"upload, silent after channel 7",
         {up, "--no-snapshot", "--no-verify"},
         silentFrom("PM008"),
         1,
         "Uploading Stopped: No reply from the scanner. Last channel written: 7",
         7},
        {"upload, one reply missed", {up, "--no-verify"}, fault(K::NoReply, "PM005", 0, 1), 0, "", kRows},
        {"snapshot read, vanish at channel 5",
         {up},
         fault(K::Vanish, "MA005"),
         1,
         "The snapshot could not be written: lost contact with the scanner (last channel read: 4). "
         "Nothing was uploaded.",
         0},
        {"snapshot read, silent", {up}, fault(K::NoReply, ""), 1, "No reply from the scanner on ", 0},
        {"verify, vanish at channel 3",
         {up},
         fault(K::Vanish, "MA003", 1),
         1,
         "The read-back failed: lost contact with the scanner (last channel read: 2).",
         kRows},
        {"download, vanish at channel 31",
         {down, "--start", "1", "--stop", "40"},
         fault(K::Vanish, "MA031"),
         1,
         "Downloading Stopped: Lost Contact with the Scanner. Last channel read: 30",
         30},
        {"download, silent from the start",
         {down, "--start", "1", "--stop", "40"},
         fault(K::NoReply, ""),
         1,
         "Downloading Stopped: No reply from the scanner. Last channel read: none",
         0},
        {"download, silent after channel 12",
         {down, "--start", "1", "--stop", "40"},
         silentFrom("MA013"),
         1,
         "Downloading Stopped: No reply from the scanner. Last channel read: 12",
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool upload = c.args.front() == up;
        // A new scanner for each case, so neither faults nor memory carry over to the next.
        test::ServedScanner served(sim::BC780XLT);
        auto& memory = served.scanner.state();
        // The scanner holds 40 channels at 460 MHz, which the upload overwrites from channel 1.
        for (int n = 1; n <= 40; ++n)
            memory.channels[size_t(n)].frequency = 4600000 + n * 125;
        // A copy by value, taken before serving starts, since memory is a reference that will show
        // the upload's changes.
        const sim::ScannerState before = memory;
        served.line.addFault(c.fault);
        ASSERT_TRUE(served.start());
        const std::string file = upload ? bankFile("UP.DBF", kRows) : bankFile("DOWN.DBF", 0);
        std::vector<std::string> args = c.args;
        // The file goes right after the command and ahead of the options: ch-upload, file,
        // --no-snapshot and so on.
        args.insert(args.begin() + 1, file);
        for (const std::string& a :
             {std::string("--port"), served.device().toStdString(), std::string("--model"), std::string("3")})
            args.push_back(a);
        if (upload) args.insert(args.end(), {"--data", data});
        const auto r = cli(args);
        // Serving ends before the checks, so the memory is no longer changing while it is
        // compared.
        served.stop();
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        // The case that succeeds has empty text here, which is found in any output; its exit code
        // and the memory carry that check.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (upload) {
            for (int n = 1; n <= 40; ++n) {
                // With lastDone 15, channels 1 to 15 must be new, 16 is passed over and 17 to 40
                // must be old. With lastDone 0 nothing is passed over, so even channel 1 must be
                // untouched.
                const bool written = n <= c.lastDone;
                // The channel being written when the scanner went away may hold part of it.
                if (n == c.lastDone + 1 && !written && c.code == 1 && c.lastDone > 0) continue;
                // Memory counts in units of 100 Hz. Channel 7 is 151.0875 MHz in the bank file, so
                // 1510875 when written and 4600875 when left alone.
                EXPECT_EQ(memory.channels[size_t(n)].frequency,
                          written ? qint64(1510000 + n * 125) : before.channels[size_t(n)].frequency)
                    << "channel " << n;
            }
        } else {
            std::vector<int> expected;
            for (int n = 1; n <= c.lastDone; ++n)
                expected.push_back(n);
            // Comparing the full list in file order also rules out gaps, duplicates and a row for
            // the channel that failed; lastDone 0 expects no channel rows.
            EXPECT_EQ(channelsIn(file), expected);
        }
    }
}

TEST_F(LostScanner, TagAndSearchCommandsSayTheScannerIsGone) {
    using K = sim::Fault::Kind;
    // No exit code field is needed, as every case here must end with 1.
    const struct {
        const char* name;
        std::vector<std::string> args;
        sim::Fault fault;
        const char* says;
    } cases[] = {
        {"tag read, silent",
         {"alpha-tag", "--channel", "5"},
         silentFrom("TA C"),
         "No reply from the scanner on "},
        {"tag write, silent",
         {"alpha-tag", "--channel", "5", "--set", "NEW"},
         silentFrom("TA C"),
         "No reply from the scanner on "},
        {"tag write, vanish",
         {"alpha-tag", "--bank", "B", "--set", "NEW"},
         fault(K::Vanish, "TA B"),
         "Lost Contact with the Scanner on "},
        {"search range, vanish",
         {"search-range", "--bank", "C"},
         fault(K::Vanish, "LL"),
         "Lost Contact with the Scanner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ServedScanner served(sim::BC780XLT);
        // A known tag on the channel the first three cases use: if it turned up in the output, a
        // value would have been shown although its read went unanswered.
        served.scanner.state().channels[5].tag = "OLD";
        served.line.addFault(c.fault);
        ASSERT_TRUE(served.start());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", served.device().toStdString(), "--model", "3"});
        const auto r = cli(args);
        served.stop();
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("OLD"), std::string::npos) << "nothing read is shown as read";
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace qv::snapshots
