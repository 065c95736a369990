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

#include <fstream>

namespace qv::snapshots {
namespace {

struct SnapshotCommands : ::testing::Test {
    test::TempDir dir;
    std::string bank = dir.file("BANK.DBF");
    std::string data = dir.file("data");

    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        core::SettingsStore settings(QString::fromStdString(dir.file("settings.ini")));
        core::QuietPrompter prompter;
        channels::BankFile file(settings, prompter);
        ASSERT_TRUE(file.newFile(QString::fromStdString(bank)));
        auto& t = file.table();
        for (int n = 1; n <= 3; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", "NFM");
            t.setFloat("Frequency", 151.0 + 0.0125 * n);
            t.setString("AlphaTag", ("TAG " + std::to_string(n)).c_str());
            t.Post();
        }
        std::filesystem::create_directory(data);
    }
    test::ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), QV_CLI_PATH);
        return test::runProcess(args);
    }
};

TEST_F(SnapshotCommands, AlteredWriteExitsOneWithTheDifferenceAndRestoreBringsTheOldChannelsBack) {
    test::ServedScanner served(sim::BC780XLT);
    // The second lock-out written (channel 2) is kept the other way round.
    served.line.addFault({.kind = sim::Fault::Kind::AlterWrite, .match = "LO", .skip = 1, .count = 1});
    served.scanner.state().channels[2].frequency = 4600125;
    served.scanner.state().channels[2].tag = "OLD TWO";
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();

    auto up = cli({"ch-upload", bank, "--port", port, "--model", "3", "--data", data});
    EXPECT_EQ(up.code, 1) << up.err;
    const std::string tail = "3 channels written; none refused\n2\tChannelLO\tFalse\tTrue\n";
    ASSERT_GE(up.out.size(), tail.size());
    EXPECT_EQ(up.out.substr(up.out.size() - tail.size()), tail) << up.out;
    EXPECT_EQ(up.out.rfind("Uploading...\n", 0), 0u) << up.out;

    auto list = cli({"snapshot-list", "--data", data});
    EXPECT_EQ(list.code, 0) << list.err;
    const std::string name = list.out.substr(0, list.out.find('\t'));
    EXPECT_NE(list.out.find("\tBC780XLT\tChannels 1-3\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1);

    auto restore = cli({"snapshot-restore", name, "--port", port, "--model", "BC780XLT", "--data", data});
    EXPECT_EQ(restore.code, 0) << restore.out << restore.err;
    const auto after = cli({"snapshot-list", "--data", data}).out;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2)
        << "the restore took a snapshot of its own first";
    served.stop();
    const auto& s = served.scanner.state();
    EXPECT_EQ(s.channels[1].frequency, 0);
    EXPECT_EQ(s.channels[2].frequency, 4600125);
    EXPECT_EQ(s.channels[2].tag, "OLD TWO");
    EXPECT_FALSE(s.channels[2].lockout);
}

TEST_F(SnapshotCommands, UnwritableDataFolderStopsTheUploadAndNoSnapshotGoesAhead) {
    test::ServedScanner served(sim::BC780XLT);
    ASSERT_TRUE(served.start());
    const std::string port = served.device().toStdString();
    std::ofstream(dir.file("file")) << "x";
    auto stopped = cli({"ch-upload", bank, "--port", port, "--model", "3", "--data", dir.file("file")});
    EXPECT_EQ(stopped.code, 1);
    EXPECT_EQ(stopped.out, "");
    EXPECT_NE(stopped.err.find("The snapshot could not be written"), std::string::npos) << stopped.err;
    auto plain = cli({"ch-upload", bank, "--port", port, "--model", "3", "--no-snapshot", "--no-verify"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    served.stop();
    EXPECT_EQ(served.scanner.state().channels[3].tag, "TAG 3");
}

} // namespace
} // namespace qv::snapshots
