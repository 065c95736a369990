// End to end over real pseudo-terminals: Qt's serial port opens the simulator's device, the link
// identifies the scanner, writes a channel and reads it back; the command-line tool and the
// simulator program do the same from outside.
#include "pty_support.h"
#include "qstring_printer.h"
#include "qt_application.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/command_text.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "scanner/scanner_version.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

namespace qv::scanner {
namespace {

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureQtApplication(); }
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    QtSerialTransport transport;
    core::ScriptedPrompter prompter;
    ScannerLink link{transport, prompter, &settings};

    void configure(int model, const QString& device) {
        settings.WriteInteger("Scanner", "Scanner", model);
        settings.WriteString("Scanner", "Com Port", device);
    }
};

TEST_F(EndToEnd, IdentifiesWritesAChannelAndReadsItBack) {
    test::ServedScanner served(BC780XLT);
    ASSERT_TRUE(served.start());
    configure(BC780XLT, served.device());
    link.OpenScannerPort();
    ASSERT_TRUE(link.isOpen());
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join('\n').toStdString();
    EXPECT_EQ(link.scannerModelName(), "BC780XLT");

    link.ProgramChannelFrequency(7, frequencyText(851.0125), true);
    link.SetReceiveMode("NFM");
    link.SetTone(12, false);
    link.SetChannelAlphaTag(7, "DISPATCH");
    link.SetChannelLockout(true);
    // The tag command reads nothing, so a CR of its reply is still queued, as the downloads expect.
    link.DrainReply(50);
    const ChannelReading ch = link.ReadChannel(7);
    EXPECT_EQ(ch.frequency, "851.0125");
    EXPECT_TRUE(ch.trunk);
    EXPECT_TRUE(ch.lockout);
    EXPECT_EQ(ch.tone, 12);
    EXPECT_EQ(link.ReadChannelAlphaTag(7), "DISPATCH");
    EXPECT_EQ(link.ReadReceiveMode(), "NFM");
    link.CloseScannerPort();
    served.stop();
    EXPECT_EQ(served.scanner.state().channels[7].frequency, 8510125);
    EXPECT_EQ(served.scanner.state().channels[7].tag, "DISPATCH");
}

TEST_F(EndToEnd, ShowScannerVersionOverThePort) {
    test::ServedScanner served(BC250Family, "BC796D");
    ASSERT_TRUE(served.start());
    configure(BC780XLT, served.device());
    settings.WriteInteger("Scanner", "Bits Per Second", 19200);
    showScannerVersion(link);
    EXPECT_EQ(
        prompter.log,
        (QStringList{"message: Scanner detected is different than setting in configuration.\n\nThe scanner "
                     "reports itself as BC796D; the configuration is set to BC780XLT. Choose the "
                     "scanner's model under Scanner | Configuration.",
                     "message: Radio Software Version: 1.02\nScanner Information: BC796D,1.02"}));
    EXPECT_FALSE(link.isOpen());
}

TEST_F(EndToEnd, CommandLineTool) {
    test::ServedScanner served(BC245XLT);
    ASSERT_TRUE(served.start());
    const std::string device = served.device().toStdString();

    auto info = test::runProcess({QV_CLI_PATH, "scanner-info", "--port", device, "--baud", "9600"});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out,
              "Scanner Model: BC245XLT\nRadio Software Version: 1.02\nScanner Information: BC245XLT,1.02\n");

    info = test::runProcess(
        {QV_CLI_PATH, "scanner-info", "--port", device, "--baud", "9600", "--model", "BC780XLT"});
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.err, "Scanner detected is different than setting in configuration.\n");

    const auto raw = test::runProcess(
        {QV_CLI_PATH, "scanner-raw", "--port", device, "--baud", "9600", "PM005 01510000", "MA005", "NOPE"});
    EXPECT_EQ(raw.code, 0) << raw.err;
    EXPECT_EQ(raw.out, "OK\nC005 F01510000 TF DF LF AF RF N000\nERR\n");

    // At a speed the scanner does not use nothing answers.
    const auto silent = test::runProcess({QV_CLI_PATH, "scanner-info", "--port", device, "--baud", "4800"});
    EXPECT_EQ(silent.code, 1);
    EXPECT_NE(silent.err.find("No reply from the scanner"), std::string::npos) << silent.err;
}

TEST(CommandLineErrors, PortAndUsage) {
    const auto missing =
        test::runProcess({QV_CLI_PATH, "scanner-info", "--port", "/dev/quorvane-no-such-port"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.rfind("Cannot Open Communication Port.\n/dev/quorvane-no-such-port: ", 0), 0u)
        << missing.err;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"scanner-info"},
                                                 {"scanner-info", "--port", "x", "--model", "9"},
                                                 {"scanner-info", "--port", "x", "--baud", "fast"},
                                                 {"scanner-raw", "--port", "x"},
                                                 {"scanner-raw", "SI"}}) {
        std::vector<std::string> argv{QV_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = test::runProcess(argv);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// The simulator program: prints its device first, serves the link, dumps its memory when asked.
TEST(SimulatorProgram, ServesAPseudoTerminalAndDumpsItsMemory) {
    std::string sim = QV_CLI_PATH;
    sim.replace(sim.rfind("src/cli/quorvane-cli"), std::string::npos, "sim/quorvane-scanner-sim");
    if (!test::haveProgram(sim)) GTEST_SKIP() << "not built: " << sim;
    test::TempDir dir;
    const std::string link = dir.file("scanner");
    const std::string out = dir.file("out.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        ::execl(sim.c_str(), sim.c_str(), "--model", "BC785D", "--link", link.c_str(), "--dump-on-exit",
                nullptr);
        _exit(127);
    }
    // The link appears once the device exists.
    for (int i = 0; i < 500 && ::access(link.c_str(), F_OK) != 0; ++i)
        ::usleep(10'000);
    ASSERT_EQ(::access(link.c_str(), F_OK), 0);
    const auto raw = test::runProcess({QV_CLI_PATH, "scanner-raw", "--port", link, "TA B C COUNTY", "SI"});
    EXPECT_EQ(raw.out, "OK\nSI BC785D,1.02\n");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
    const auto bytes = test::readBytes(out);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("/dev/", 0), 0u) << text;
    EXPECT_NE(text.find("scanner BC785D (model 4)"), std::string::npos) << text;
    EXPECT_NE(text.find("bank C: priority=0 tag=\"COUNTY\""), std::string::npos) << text;
}

} // namespace
} // namespace qv::scanner
