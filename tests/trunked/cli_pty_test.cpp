// The three commands end to end: quorvane-cli over a pseudo-terminal to the simulated scanner,
// with tables on disk, status lines on standard output and the exit code as the contract says.
#include "trunked_fixture.h"

#include "scanner/pty_support.h"
#include "support/process.h"

namespace qv::trunked {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

test::ProcessResult cli(std::vector<std::string> args) {
    // Snapshots go to a scratch data folder, never the user's.
    static const test::TempDir data;
    ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1);
    args.insert(args.begin(), QV_CLI_PATH);
    return test::runProcess(args);
}

// Tables made by the library and closed again, so the command opens them as a user's files.
struct DiskTables {
    Tables t;
    std::string dir() const { return t.dir.path().string(); }
    std::string db() const { return t.dir.file("QVFILE1.DBF"); }
    void close() {
        t.talkgroups.close();
        t.refs.systems.table().close();
        t.refs.frequencies.table().close();
    }
};

TEST(TrunkedCommandLine, UploadThenDownloadThenAlphaTag) {
    test::ServedScanner served(scanner::BC780XLT);
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();

    DiskTables source;
    addMetro(source.t);
    source.close();
    auto up =
        cli({"trunk-upload", "--db", source.db(), "--refdir", source.dir(), "--system", "Metro", "--bank",
             "B/2", "--port", port, "--model", "3", "--no-clear-scanlists", "--align", "right"});
    ASSERT_EQ(up.code, 0) << up.out << up.err;
    const auto upLines = lines(up.out);
    EXPECT_EQ(upLines.front(), "Opening Communications Port...");
    EXPECT_NE(std::find(upLines.begin(), upLines.end(), "A1 012345 Fire"), upLines.end());
    EXPECT_EQ(upLines.back(), "Uploading Complete");

    DiskTables target;
    target.close();
    auto down = cli({"trunk-download", "--db", target.db(), "--refdir", target.dir(), "--system", "Metro",
                     "--bank", "B", "--port", port, "--model", "BC780XLT", "--start", "51", "--stop", "56"});
    ASSERT_EQ(down.code, 0) << down.out << down.err;
    EXPECT_EQ(lines(down.out).back(), "Downloading Complete");
    engine::Table t;
    t.setPath(target.db());
    t.open();
    EXPECT_EQ(Tables::rows(t, {"Talkgroup", "Bank", "Channel", "CH_Name"}),
              (std::vector<std::string>{"Talkgroup=12345 Bank=A Channel=1 CH_Name=Fire",
                                        "Talkgroup=ScanList AT Bank=B Channel=0 CH_Name=Dispatch",
                                        "Talkgroup=5001 Bank=F Channel=2 CH_Name=Mutual",
                                        "Talkgroup=2001 Bank=J Channel=3 CH_Name=Police"}));

    auto set = cli({"alpha-tag", "--port", port, "--model", "3", "--scanlist", "B/C", "--set", "North"});
    EXPECT_EQ(set.code, 0) << set.err;
    auto read = cli({"alpha-tag", "--port", port, "--model", "3", "--scanlist", "B/C"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "North\n");
    // The right-aligned upload put the tag at the display's right edge.
    auto id = cli({"alpha-tag", "--port", port, "--model", "3", "--id", "B/A/1"});
    EXPECT_EQ(id.out, "Fire\n");
    served.stop();
    EXPECT_EQ(served.scanner.state().trunkBanks[1].lists[0].idTags[0],
              QString(12, QLatin1Char(' ')) + "Fire");
}

TEST(TrunkedCommandLine, SilencePortsAndBadArguments) {
    DiskTables tables;
    addMetro(tables.t);
    tables.close();
    test::BarePty silent;
    ASSERT_TRUE(silent.ok());
    const std::vector<std::string> upload = {"trunk-upload", "--db",     tables.db(), "--refdir",
                                             tables.dir(),   "--system", "Metro",     "--bank",
                                             "A/1",          "--model",  "3",         "--port"};
    auto run = [&](std::vector<std::string> args, const std::string& port) {
        args.push_back(port);
        return cli(args);
    };
    auto quiet = run(upload, silent.device().toStdString());
    EXPECT_EQ(quiet.code, 1);
    EXPECT_EQ(lines(quiet.out).back(), "Uploading Failed: No Reply from the Scanner");
    auto missing = run(upload, tables.t.dir.file("no-such-port"));
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(lines(missing.out).back(), "Could Not Open Communications Port");
    auto download = cli({"trunk-download", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Metro",
                         "--bank", "A/1", "--model", "4", "--port", silent.device().toStdString()});
    EXPECT_EQ(download.code, 1);
    EXPECT_EQ(lines(download.out).back(), "Downloading Failed: No Reply from the Scanner");

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    const Bad bad[] = {
        {{"trunk-upload", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Nowhere", "--bank",
          "A/1", "--model", "3", "--port", "x"},
         "System Not Found.:Nowhere"},
        {{"trunk-upload", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Metro", "--bank",
          "K/11", "--model", "3", "--port", "x"},
         "--bank"},
        {{"trunk-upload", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Metro", "--bank", "B/2",
          "--model", "3", "--port", "x", "--start-channel", "20"},
         "--start needs a number from 51 to 100"},
        {{"trunk-upload", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Metro", "--bank", "B/2",
          "--model", "3", "--port", "x", "--start", "51", "--start-channel", "52"},
         "give --start once"},
        {{"trunk-download", "--db", tables.db(), "--refdir", tables.dir(), "--system", "Metro", "--bank",
          "A/1", "--model", "7", "--port", "x"},
         "--model"},
        {{"alpha-tag", "--port", "x", "--model", "1", "--channel", "5"}, "alpha tags"},
        {{"alpha-tag", "--port", "x", "--model", "3", "--channel", "5", "--bank", "A"}, "exactly one"},
        {{"alpha-tag", "--port", "x", "--model", "3", "--bank", "A", "--set", "seventeen chars!!"}, "16"},
    };
    for (const auto& b : bad) {
        auto r = cli(b.args);
        EXPECT_EQ(r.code, 2) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
} // namespace qv::trunked
