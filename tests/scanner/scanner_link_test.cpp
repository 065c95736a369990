// The link's settings, port opening and its messages, the version check and the menu rule.
#include "qstring_printer.h"
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/port_errors.h"
#include "scanner/scanner_link.h"
#include "scanner/scanner_version.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

namespace qv::scanner {
namespace {

// Exercises a ScannerLink against an in-process scanner, with a settings store in a temporary
// directory and a prompter that logs messages instead of showing them. The fixture tests store
// settings first and then load them or open the port, because opening reads the store; they check
// the link's values, the prompter's log and what reached the simulated transport. The link and the
// simulator share one virtual clock, so a test can also show that no time was spent waiting. The
// plain tests further down need no fixture: they call the model and error-text functions directly
// with small tables of cases.
class ScannerLinkTest : public ::testing::Test {
  protected:
    explicit ScannerLinkTest(int model = BC780XLT, const QString& name = {}) : sim(model, name) {}
    test::TempDir dir;
    // The path comes from dir, so dir must stay declared above this member.
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    sim::InProcessScanner sim;
    core::ScriptedPrompter prompter;
    // Built from the transport, prompter, store and clock above, so it must stay declared after
    // them: members are constructed in declaration order.
    ScannerLink link{sim.transport, prompter, &settings, &sim.clock};

    // The stored speed is the simulated line's own rather than the model's default, so both ends
    // agree even when the stored model differs from the simulated one.
    void configure(int model, const QString& port = QStringLiteral("/dev/ttyUSB0")) {
        settings.WriteInteger("Scanner", "Scanner", model);
        settings.WriteString("Scanner", "Com Port", port);
        settings.WriteInteger("Scanner", "Bits Per Second", sim.line.bitsPerSecond());
    }
};

TEST_F(ScannerLinkTest, SettingDefaultsFollowTheStoredModel) {
    // Nothing has been written to the store yet, so the checks that follow see the defaults for
    // absent entries.
    link.LoadScannerSettings();
    EXPECT_EQ(link.model(), BC780XLT);
    EXPECT_EQ(link.speed(), 19200);
    EXPECT_EQ(link.portName(), ScannerLink::defaultPortName());
    EXPECT_EQ(link.alignment(), 0);

    // The speed entry is still absent, so its default moves with the model, from 19200 to 9600.
    settings.WriteInteger("Scanner", "Scanner", BC895XLT);
    link.LoadScannerSettings();
    EXPECT_EQ(link.model(), BC895XLT);
    EXPECT_EQ(link.speed(), 9600);

    // A model outside 0..4 leaves the active one; its speed default is 9600.
    settings.WriteInteger("Scanner", "Scanner", 7);
    link.LoadScannerSettings();
    EXPECT_EQ(link.model(), BC895XLT);
    EXPECT_EQ(link.speed(), 9600);

    settings.WriteInteger("Scanner", "Scanner", BC250Family);
    // A stored speed wins over the model's default.
    settings.WriteInteger("Scanner", "Bits Per Second", 115200);
    settings.WriteInteger("Scanner", "AlphaTag Alignment", 2);
    link.LoadScannerSettings();
    EXPECT_EQ(link.model(), BC250Family);
    EXPECT_EQ(link.speed(), 115200);
    EXPECT_EQ(link.alignment(), 2);
}

TEST_F(ScannerLinkTest, SaveWritesModelPortAndSpeed) {
    link.setModel(BC245XLT);
    link.setPortName("/dev/ttyACM0");
    link.setSpeed(4800);
    link.setAlignment(2);
    link.setTiming(LinkTiming::Standard);
    link.SaveScannerSettings();
    // The model is stored as its number, 1 for BC245XLT.
    EXPECT_EQ(settings.ReadInteger("Scanner", "Scanner", -1), 1);
    EXPECT_EQ(settings.ReadString("Scanner", "Com Port", {}), "/dev/ttyACM0");
    EXPECT_EQ(settings.ReadInteger("Scanner", "Bits Per Second", -1), 4800);
    // Saving leaves the alignment out: 2 was set on the link, yet the read falls back to the -1
    // passed here.
    EXPECT_EQ(settings.ReadInteger("Scanner", "AlphaTag Alignment", -1), -1);
    EXPECT_TRUE(settings.ReadBool("Scanner", "Standard Timing", false));
    // Changing the timing in memory first proves that loading brings back the stored value.
    link.setTiming(LinkTiming::Fast);
    link.LoadScannerSettings();
    EXPECT_EQ(link.timing(), LinkTiming::Standard);
}

TEST_F(ScannerLinkTest, OpeningLoadsSettingsUsesTheWholePortNameAndIdentifies) {
    // The blanks around the name are dropped and both digits are kept, so the transport is asked
    // for COM10.
    configure(BC780XLT, " COM10 ");
    link.OpenScannerPort();
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(sim.transport.openedNames, QStringList{"COM10"});
    EXPECT_EQ(sim.transport.openedSpeed, 19200);
    EXPECT_EQ(link.scannerModelName(), "BC780XLT");
    EXPECT_TRUE(prompter.log.isEmpty());
    link.CloseScannerPort();
    EXPECT_FALSE(link.isOpen());
}

TEST_F(ScannerLinkTest, APortThatWillNotOpenIsReportedAndTheFlowRunsOnDoingNothing) {
    configure(BC780XLT, "/dev/ttyUSB7");
    sim.transport.failOpen({OpenFailure::Kind::PermissionDenied, "Permission denied"});
    QString detail;
    // The base prompter's log holds the message text without the detail, so this one keeps the
    // detail and then passes the call on to fill the log.
    struct DetailPrompter : core::ScriptedPrompter {
        QString* detail;
        void message(const QString& text, Icon icon, const QString& caption, const QString& d) override {
            *detail = d;
            ScriptedPrompter::message(text, icon, caption, d);
        }
    } p;
    // The override writes through this pointer, so it must be set before the port is opened.
    p.detail = &detail;
    // A second link is needed because the fixture's link is already tied to the fixture's
    // prompter.
    ScannerLink l(sim.transport, p, &settings, &sim.clock);
    l.OpenScannerPort();
    EXPECT_FALSE(l.isOpen());
    EXPECT_EQ(p.log, QStringList{"message: Cannot Open Communication Port."});
    EXPECT_TRUE(detail.startsWith("/dev/ttyUSB7: Permission denied")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("usermod -a -G dialout")) << detail.toStdString();
    // With the port closed, operations return at once: no command reaches the line, the wait
    // reports false and the virtual clock stands still.
    const qint64 before = sim.clock.nowMs();
    l.EnterManualMode();
    EXPECT_FALSE(l.WaitForTrunkModeBC250());
    EXPECT_EQ(sim.line.commandCount(), 0);
    EXPECT_EQ(sim.clock.nowMs(), before);
}

TEST_F(ScannerLinkTest, QueueAndModemWarningsDoNotStopTheLink) {
    configure(BC780XLT);
    sim.transport.failQueueSizes(true);
    sim.transport.reportModem(true);
    link.OpenScannerPort();
    EXPECT_TRUE(link.isOpen());
    // The whole list is compared, so the order counts: queues first, then the modem.
    EXPECT_EQ(prompter.log, (QStringList{"message: Error Setting Queues",
                                         "message: MODEM Detected. Check the Com. Port Setting under "
                                         "TOOLS|CONFIGURATION."}));
    EXPECT_EQ(link.scannerModelName(), "BC780XLT");
}

TEST(PortErrors, DetailsForTheUsualCauses) {
    EXPECT_TRUE(openFailureDetail({OpenFailure::Kind::NotFound, "No such file or directory"}, "/dev/ttyUSB0")
                    .contains("plugged in"));
    EXPECT_TRUE(openFailureDetail({OpenFailure::Kind::InUse, "Device or resource busy"}, "/dev/ttyS0")
                    .contains("Another program"));
    // This kind adds no advice, so the detail is exactly the port name and the system's text.
    EXPECT_EQ(openFailureDetail({OpenFailure::Kind::Other, "Odd"}, "/dev/x"), "/dev/x: Odd");
    // A path with no device behind it falls back to dialout.
    EXPECT_EQ(deviceGroupName("/nonexistent/device"), "dialout");
}

// One stored model, the name the simulated scanner reports, and whether that pair must bring up
// the warning.
struct VersionCase {
    int configured;
    const char* reported;
    bool mismatch;
};
// "BC780XLT set, BC785D reported" in test names and failures, not the case's bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << modelTraits(c.configured).configurationName << " set, " << c.reported << " reported";
}

// Always simulates a BC250Family scanner, but under the case's reported name, so the name varies
// independently of the stored model. GoogleTest makes GetParam available in the fixture's
// constructor.
class VersionCheck : public ScannerLinkTest, public ::testing::WithParamInterface<VersionCase> {
  protected:
    VersionCheck() : ScannerLinkTest(BC250Family, QString::fromLatin1(GetParam().reported)) {}
};

TEST_P(VersionCheck, WarnsOnAMismatchThenShowsTheVersionAndCloses) {
    configure(GetParam().configured);
    // The test does not open the port itself; showScannerVersion does, and has closed it again by
    // the time it returns.
    showScannerVersion(link);
    QStringList expected;
    // The warning comes before the version message, which appears in both outcomes. BC780XLT set
    // with BC785D reported gives two messages, BC250Family set with BC785D gives one.
    if (GetParam().mismatch)
        expected << "message: " +
                        scannerMismatchText(QString::fromLatin1(GetParam().reported), GetParam().configured);
    expected << QStringLiteral("message: Radio Software Version: 1.02\nScanner Information: %1,1.02")
                    .arg(QLatin1String(GetParam().reported));
    EXPECT_EQ(prompter.log, expected);
    EXPECT_FALSE(link.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Models, VersionCheck,
    ::testing::Values(VersionCase{BC780XLT, "BC785D", true}, VersionCase{BC250Family, "BC785D", false},
                      VersionCase{BC250Family, "BC796D", false}, VersionCase{BC245XLT, "BC296D", true},
                      VersionCase{BC250Family, "BC780XLT", true}, VersionCase{BC250Family, "BC250D", false},
                      VersionCase{BC780XLT, "PRO2052", false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so the slashes of the
        // family name are replaced: BC250/785/296/796D becomes BC250_785_296_796D. Names must also
        // be unique, which the reported name ensures for the repeated BC250Family.
        std::string name = std::string(modelTraits(info.param.configured).configurationName) + "_reports_" +
                           info.param.reported;
        // The cast matters because isalnum is undefined for negative char values.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

TEST(ScannerVersion, MismatchRule) {
    EXPECT_TRUE(scannerDiffersFromSetting("BC895XLT", BC780XLT));
    EXPECT_FALSE(scannerDiffersFromSetting("BC895XLT", BC895XLT));
    EXPECT_TRUE(scannerDiffersFromSetting("BC245XLT", BC895XLT));
    EXPECT_FALSE(scannerDiffersFromSetting("BC245XLT", BC245XLT));
    // An empty reported name does not count as a mismatch.
    EXPECT_FALSE(scannerDiffersFromSetting("", BC780XLT));
}

TEST(ModelTraits, MenuVisibility) {
    struct Row {
        int model;
        bool tags, search, version;
    };
    // The version entry is hidden for BC895XLT alone, the model whose simulated scanner answers SI
    // with ERR.
    for (const Row r : {Row{BC895XLT, false, false, false}, Row{BC245XLT, false, false, true},
                        Row{Pro2052, false, false, true}, Row{BC780XLT, true, true, true},
                        Row{BC250Family, true, true, true}}) {
        const ScannerMenuVisibility v = scannerMenuVisibility(r.model);
        EXPECT_EQ(v.uploadAlphaTags, r.tags) << r.model;
        EXPECT_EQ(v.manageSearchRanges, r.search) << r.model;
        EXPECT_EQ(v.showScannerVersion, r.version) << r.model;
    }
}

TEST(ModelTraits, DelayCommandFollowsTheReportedName) {
    struct Row {
        int model;
        const char* name;
        DelayCommand delay;
    };
    // The reported name outranks the model: BC245XLT with the name BC785D gives Amount. Within
    // BC250Family it separates three outcomes. With an empty name the model decides, giving Switch
    // for BC895XLT and None for BC780XLT.
    for (const Row r :
         {Row{BC780XLT, "BC780XLT", DelayCommand::Amount}, Row{BC250Family, "BC785D", DelayCommand::Amount},
          Row{BC250Family, "BC796D", DelayCommand::Amount}, Row{BC250Family, "BC296D", DelayCommand::Switch},
          Row{BC250Family, "BC250D", DelayCommand::None}, Row{BC780XLT, "", DelayCommand::None},
          Row{BC895XLT, "", DelayCommand::Switch}, Row{Pro2052, "PRO2052", DelayCommand::Switch},
          Row{BC245XLT, "BC785D", DelayCommand::Amount}})
        EXPECT_EQ(delayCommand(r.model, r.name), r.delay) << r.model << " " << r.name;
}

TEST(ModelTraits, ConfigurationNamesRoundTrip) {
    for (int m = 0; m < kScannerModelCount; ++m)
        EXPECT_EQ(modelFromConfigurationName(configurationName(m)), m);
    EXPECT_EQ(configurationName(BC250Family), "BC250/785/296/796D");
    // The family is stored under its joint name, so the name of a single member is not a
    // configuration name and gives -1.
    EXPECT_EQ(modelFromConfigurationName("BC785D"), -1);
}

} // namespace
} // namespace qv::scanner
