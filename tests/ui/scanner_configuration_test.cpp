// The scanner configuration window, found by objectName: it shows the stored settings, OK stores
// the choices, Cancel stores nothing, and the geometry is kept.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "ui/scanner/scanner_configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct ScannerConfigurationWindow : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    scanner::QtSerialTransport transport;
    core::ScriptedPrompter prompter;
    scanner::ScannerLink link{transport, prompter, &settings};

    void SetUp() override {
        settings.WriteInteger("Scanner", "Scanner", 0);
        settings.WriteInteger("Scanner", "Bits Per Second", 115200);
        settings.WriteString("Scanner", "Com Port", "/dev/ttyS9");
    }
    template <typename T> static T* find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
};

TEST_F(ScannerConfigurationWindow, ShowsTheStoredSettingsAndOkStoresTheChoices) {
    auto* window = new ui::TScannerConfiguration(link, settings);
    window->show();
    auto* scannerBox = find<QComboBox>(*window, "ScannerComboBox");
    auto* portBox = find<QComboBox>(*window, "ComPortComboBox");
    auto* rateBox = find<QComboBox>(*window, "ConnectionRateComboBox");
    ASSERT_TRUE(scannerBox && portBox && rateBox);
    EXPECT_EQ(window->windowTitle(), "Scanner Configuration");
    EXPECT_EQ(scannerBox->count(), 5);
    EXPECT_EQ(scannerBox->itemText(4), "BC250/785/296/796D");
    EXPECT_EQ(scannerBox->currentText(), "BC895XLT");
    EXPECT_EQ(portBox->currentText(), "/dev/ttyS9");
    EXPECT_EQ(rateBox->currentIndex(), -1); // 115200 is not offered
    auto* timingBox = find<QCheckBox>(*window, "StandardTimingCheckBox");
    ASSERT_TRUE(timingBox);
    EXPECT_FALSE(timingBox->isChecked()); // the fast timing is the default

    scannerBox->setCurrentIndex(4);
    portBox->setEditText("/dev/pts/7");
    timingBox->setChecked(true);
    QTest::mouseClick(find<QPushButton>(*window, "Button1"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(settings.ReadInteger("Scanner", "Scanner", -1), 4);
    EXPECT_EQ(settings.ReadString("Scanner", "Com Port", {}), "/dev/pts/7");
    EXPECT_EQ(settings.ReadInteger("Scanner", "Bits Per Second", -1), 115200);
    EXPECT_EQ(link.model(), 4);
    EXPECT_TRUE(settings.ReadBool("Scanner", "Standard Timing", false));
    EXPECT_EQ(link.timing(), scanner::LinkTiming::Standard);

    window->show();
    rateBox->setCurrentText("9600");
    window->setGeometry(300, 250, 360, 200);
    QTest::mouseClick(find<QPushButton>(*window, "Button2"), Qt::LeftButton);
    EXPECT_EQ(settings.ReadInteger("Scanner", "Bits Per Second", -1), 115200);
    const QRect placed = window->geometry();
    delete window;
    EXPECT_EQ(settings.ReadWindowPlacement("ScannerConfigurationView", {}), placed);
}

} // namespace
