// The scanner configuration window, found by objectName: it shows the stored settings, OK stores
// the choices, Cancel stores nothing, and the geometry is kept.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/command_text.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "scanner/scanner_version.h"
#include "ui/scanner/scanner_configuration.h"
#include "ui/scanner/simulated_scanners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Checks the window in which the scanner model, port and connection rate are chosen, working
// through its child widgets as a user would. The fixture writes known settings before the window
// is made, and after OK the test looks at both the settings and the live link, because a choice
// has to reach the two of them. The second test uses no fixture: its link runs on a
// ProgramScannerPort, whose simulated scanners answer without hardware. There the window comes
// first and the link is used afterwards, since the stored choice decides which scanner answers.
struct ScannerConfigurationWindow : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    scanner::QtSerialTransport transport;
    core::ScriptedPrompter prompter;
    // Comes after the three members it is built on. Members are created in the order of
    // declaration and destroyed in reverse, so the link is gone before its transport.
    scanner::ScannerLink link{transport, prompter, &settings};

    void SetUp() override {
        settings.WriteInteger("Scanner", "Scanner", 0);
        // This rate is deliberately one that the window does not offer, so the test can see that
        // OK leaves a stored rate alone when nothing was chosen.
        settings.WriteInteger("Scanner", "Bits Per Second", 115200);
        settings.WriteString("Scanner", "Com Port", "/dev/ttyS9");
    }
    // A missing child is reported by name, but the null pointer is still returned, so the test
    // asserts its box pointers before it uses them.
    template <typename T> static T* find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
};

TEST_F(ScannerConfigurationWindow, ShowsTheStoredSettingsAndOkStoresTheChoices) {
    // Created with new so that the test can destroy it midway and look at the stored placement
    // afterwards.
    auto* window = new ui::TScannerConfiguration(link, settings);
    window->show();
    auto* scannerBox = find<QComboBox>(*window, "ScannerComboBox");
    auto* portBox = find<QComboBox>(*window, "ComPortComboBox");
    auto* rateBox = find<QComboBox>(*window, "ConnectionRateComboBox");
    ASSERT_TRUE(scannerBox && portBox && rateBox);
    EXPECT_EQ(window->windowTitle(), "Scanner Configuration");
    // The row number is the stored model number: 0 shows BC895XLT here, and choosing row 4 below
    // stores 4.
    EXPECT_EQ(scannerBox->count(), 5);
    EXPECT_EQ(scannerBox->itemText(4), "BC250/785/296/796D");
    EXPECT_EQ(scannerBox->currentText(), "BC895XLT");
    EXPECT_EQ(portBox->currentText(), "/dev/ttyS9");
    EXPECT_EQ(rateBox->currentIndex(), -1); // 115200 is not offered
    auto* timingBox = find<QCheckBox>(*window, "StandardTimingCheckBox");
    ASSERT_TRUE(timingBox);
    EXPECT_FALSE(timingBox->isChecked()); // the fast timing is the default

    scannerBox->setCurrentIndex(4);
    // Typed as text, not picked from the list, so a port name the list does not contain must be
    // accepted too.
    portBox->setEditText("/dev/pts/7");
    timingBox->setChecked(true);
    QTest::mouseClick(find<QPushButton>(*window, "Button1"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(settings.ReadInteger("Scanner", "Scanner", -1), 4);
    EXPECT_EQ(settings.ReadString("Scanner", "Com Port", {}), "/dev/pts/7");
    // The rate box still has no current row, and an empty choice must not overwrite the 115200.
    EXPECT_EQ(settings.ReadInteger("Scanner", "Bits Per Second", -1), 115200);
    // The link takes over the model and the timing at once, without being built again.
    EXPECT_EQ(link.model(), 4);
    EXPECT_TRUE(settings.ReadBool("Scanner", "Standard Timing", false));
    EXPECT_EQ(link.timing(), scanner::LinkTiming::Standard);

    window->show();
    // A valid rate is chosen and then cancelled, so the 115200 checked below can only mean that
    // the choice was dropped.
    rateBox->setCurrentText("9600");
    window->setGeometry(300, 250, 360, 200);
    QTest::mouseClick(find<QPushButton>(*window, "Button2"), Qt::LeftButton);
    EXPECT_EQ(settings.ReadInteger("Scanner", "Bits Per Second", -1), 115200);
    // Read back from the window, because the platform may adjust the geometry that was asked for.
    // Cancel drops the choices but not the placement.
    const QRect placed = window->geometry();
    delete window;
    EXPECT_EQ(settings.ReadWindowPlacement("ScannerConfigurationView", {}), placed);
}

// A new user picks a simulated scanner from the port list: the model and rate follow, the choice is
// kept like a port name, Show Scanner Version answers with that model's identification, and what
// was written to the scanner is still there at the next opening.
TEST(SimulatedScanner, ChosenAsThePortItAnswersAsItsModelAndKeepsItsMemory) {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    ui::ProgramScannerPort port;
    // Both the transport and the clock belong to port, so port is declared before the link and
    // outlives it.
    scanner::ScannerLink link{port.transport(), prompter, &settings, &port.clock()};

    struct Case {
        int model;
        const char* entry;
        const char* rate;
        const char* information;
    };
    // The BC780XLT comes last because the channel check after the loop uses the link as this pass
    // leaves it.
    for (const Case& c : {Case{1, "Simulated scanner (BC245XLT)", "9600", "BC245XLT,1.02"},
                          Case{4, "Simulated scanner (BC250/785/296/796D)", "19200", "BC785D,1.02"},
                          Case{3, "Simulated scanner (BC780XLT)", "19200", "BC780XLT,1.02"}}) {
        SCOPED_TRACE(c.entry);
        ui::TScannerConfiguration window(link, settings);
        window.show();
        auto* portBox = window.findChild<QComboBox*>("ComPortComboBox");
        const int index = portBox->findText(c.entry);
        ASSERT_GE(index, 0);
        // Emitted by hand, since Qt sends activated only for a user's pick. Model and rate must
        // follow from this signal alone, before OK is pressed.
        emit portBox->activated(index);
        EXPECT_EQ(window.findChild<QComboBox*>("ScannerComboBox")->currentIndex(), c.model);
        EXPECT_EQ(window.findChild<QComboBox*>("ConnectionRateComboBox")->currentText(), c.rate);
        QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        EXPECT_EQ(settings.ReadString("Scanner", "Com Port", {}), c.entry);

        // Cleared on each pass, so the comparison below also proves that exactly one message was
        // shown.
        prompter.log.clear();
        scanner::showScannerVersion(link);
        EXPECT_EQ(prompter.log, QStringList{"message: Radio Software Version: 1.02\nScanner Information: " +
                                            QString(c.information)});
        // The version query must close the port behind it, so the next pass starts with a closed
        // link.
        EXPECT_FALSE(link.isOpen());
    }

    // The BC780XLT's channel 12, written in one opening, read back in a later one.
    link.OpenScannerPort();
    link.ProgramChannelFrequency(12, scanner::frequencyText(460.525), false);
    link.CloseScannerPort();
    // The port is closed and opened between writing and reading, so the value has to come from the
    // simulated scanner's kept memory. 460.525 reads back with four decimals.
    link.OpenScannerPort();
    EXPECT_EQ(link.ReadChannel(12).frequency, "460.5250");
    link.CloseScannerPort();
}

} // namespace
