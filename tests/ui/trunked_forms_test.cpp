// The upload, download and alpha tag windows, found by objectName, over the simulated scanner:
// each model's check boxes, the bank and channel limits, a run from the window, the tag reads.
#include "support/temp_dir.h"
#include "trunked/trunked_fixture.h"

#include "core/settings_store.h"
#include "ui/trunked/alpha_tag_form.h"
#include "ui/trunked/download_form.h"
#include "ui/trunked/upload_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct TrunkedWindows : ::testing::Test {
    trunked::Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    std::unique_ptr<trunked::Scanner> scanner;

    void start(int model) {
        scanner = std::make_unique<trunked::Scanner>(tables.prompter, model, QString(), &settings);
        settings.WriteInteger("Scanner", "Scanner", model);
        settings.WriteInteger("Scanner", "Bits Per Second", scanner->sim.line.bitsPerSecond());
    }
    template <typename T> static T* find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
};

TEST_F(TrunkedWindows, UploadCheckBoxesFollowTheModel) {
    struct Expect {
        const char* box;
        bool checked, enabled, visible;
    };
    struct Case {
        int model;
        std::vector<Expect> boxes;
        bool alignment;
    };
    const Case cases[] = {
        {0,
         {{"UploadFleetMapCheckBox", false, false, true},
          {"UpLoadPrioritiesCheckBox", false, false, true},
          {"UploadLockOutsCheckBox", true, true, true},
          {"WaitForTrunkModeCheckBox", true, true, false}},
         false},
        {2,
         {{"UploadFleetMapCheckBox", true, true, true},
          {"UploadLockOutsCheckBox", false, false, true},
          {"UploadEnabledScanListsCheckBox", false, false, true},
          {"WaitForTrunkModeCheckBox", true, true, true}},
         false},
        {4,
         {{"UploadBeepAlertCheckBox", true, true, true},
          {"ClearScanListsFirstCheckBox", true, true, true},
          {"UseFMModeCheckBox", false, true, true}},
         true},
    };
    for (const auto& c : cases) {
        start(c.model);
        ui::TUploadForm window(scanner->link, settings, &tables.talkgroups, &tables.refs.systems,
                               &tables.refs.frequencies.table());
        window.show();
        for (const auto& e : c.boxes) {
            auto* box = find<QCheckBox>(window, e.box);
            EXPECT_EQ(box->isChecked(), e.checked) << c.model << e.box;
            EXPECT_EQ(box->isEnabled(), e.enabled) << c.model << e.box;
            EXPECT_EQ(box->isVisibleTo(&window), e.visible) << c.model << e.box;
        }
        EXPECT_EQ(find<QComboBox>(window, "AlphaTagAlignmentComboBox")->isVisibleTo(&window), c.alignment);
        auto* banks = find<QComboBox>(window, "UploadToBankComboBox");
        EXPECT_EQ(banks->count(), c.model == 2 ? 20 : 10);
    }
}

// The options stand in two columns of their own: Tab walks down the left one, then the right one,
// then the rows below both.
TEST_F(TrunkedWindows, UploadTabWalksEachColumnDown) {
    start(4);
    ui::TUploadForm window(scanner->link, settings, &tables.talkgroups, &tables.refs.systems,
                           &tables.refs.frequencies.table());
    window.show();
    QApplication::setActiveWindow(&window);
    QStringList expected;
    for (const char* name :
         {"UploadFrequenciesCheckBox", "UseFMModeCheckBox", "UploadFleetMapCheckBox",
          "UploadScanListsCheckBox", "ClearScanListsFirstCheckBox", "UploadEnabledScanListsCheckBox",
          "UploadLockOutsCheckBox", "ClearLockOutsCheckBox", "UploadBeepAlertCheckBox",
          "AlphaTagAlignmentComboBox", "UpLoadPrioritiesCheckBox", "WaitForTrunkModeCheckBox",
          "SnapshotBeforeUploadCheckBox", "VerifyAfterUploadCheckBox"}) {
        auto* w = find<QWidget>(window, name);
        if (w->isVisible() && w->isEnabled()) expected << name;
    }
    ASSERT_GE(expected.size(), 10);
    find<QWidget>(window, qPrintable(expected.first()))->setFocus();
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked.join(" ").toStdString(), expected.join(" ").toStdString());
}

TEST_F(TrunkedWindows, UploadFromTheWindow) {
    trunked::addMetro(tables);
    start(scanner::BC780XLT);
    ui::TUploadForm window(scanner->link, settings, &tables.talkgroups, &tables.refs.systems,
                           &tables.refs.frequencies.table());
    window.show();
    auto* systems = find<QComboBox>(window, "SystemsComboBox");
    auto* banks = find<QComboBox>(window, "UploadToBankComboBox");
    auto* start = find<QSpinBox>(window, "StartAtChannelSpinEdit");
    auto* status = find<QLabel>(window, "StatusPanel");

    // Nothing chosen yet: the window says what is missing and sends nothing.
    QTest::mouseClick(find<QPushButton>(window, "UploadButton"), Qt::LeftButton);
    EXPECT_TRUE(tables.prompter.log.contains("message: First, Select a System to Upload."));
    EXPECT_TRUE(scanner->commands.isEmpty());

    systems->setCurrentIndex(systems->findText("Metro"));
    window.SystemsComboBoxChange();
    EXPECT_EQ(find<QLabel>(window, "TTTypeLabel")->text(), "E1");
    // What no scan list will get is there to read before anything is sent.
    auto* leftOut = find<QLabel>(window, "LeftOutLabel");
    EXPECT_TRUE(leftOut->isVisible());
    EXPECT_EQ(leftOut->text(), "1 talkgroup has a Channel outside 1 to 10: 4001 Extra");
    EXPECT_TRUE(scanner->commands.isEmpty());
    banks->setCurrentIndex(2); // C/3: channels 101 to 150 on this model
    EXPECT_EQ(start->minimum(), 101);
    EXPECT_EQ(start->maximum(), 150);
    EXPECT_EQ(start->value(), 101);
    find<QComboBox>(window, "AlphaTagAlignmentComboBox")->setCurrentIndex(1);
    // The keyboard comes back to Upload after the run, not on to Help where Enter opens the help.
    QApplication::setActiveWindow(&window);
    auto* upload = find<QPushButton>(window, "UploadButton");
    upload->setFocus();
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), upload);
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::Completed);
    EXPECT_EQ(status->text(), "Uploading Complete");
    EXPECT_EQ(find<QLabel>(window, "SnapshotStatusLabel")->text(),
              "4 of 5 records written and verified; 1 left out, listed above");
    EXPECT_EQ(leftOut->text(), "1 talkgroup has a Channel outside 1 to 10: 4001 Extra");
    EXPECT_FALSE(find<QPushButton>(window, "StopUploadingButton")->isVisible());
    // Centred in the 16-character display.
    EXPECT_TRUE(scanner->commands.contains("TA I C A1 " + QString(6, QLatin1Char(' ')) + "Fire"));
    EXPECT_EQ(settings.ReadInteger("Scanner", "AlphaTag Alignment", -1), 1);

    // A scanner that goes quiet or away is told in full, with the last item it took, past the status
    // line's edge.
    scanner->sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "TA I C F2 ", .onward = true});
    QTest::mouseClick(find<QPushButton>(window, "UploadButton"), Qt::LeftButton);
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::NoAnswer);
    EXPECT_EQ(tables.prompter.log.filter("message: ").last(),
              "message: Uploading Stopped: No reply from the scanner. Last ID written: J3 002001");
    scanner->sim.line.clearFaults();
    scanner->sim.line.addFault({.kind = sim::Fault::Kind::Vanish, .match = "TA I C F2 "});
    QTest::mouseClick(find<QPushButton>(window, "UploadButton"), Qt::LeftButton);
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::PortLost);
    EXPECT_EQ(tables.prompter.log.filter("message: ").last(),
              "message: Uploading Stopped: Lost Contact with the Scanner. Last ID written: J3 002001");
}

TEST_F(TrunkedWindows, DownloadWindowRules) {
    trunked::addMetro(tables);
    start(scanner::Pro2052);
    ui::TDownloadForm window(scanner->link, settings, &tables.talkgroups, &tables.rules, &tables.refs.systems,
                             &tables.refs.frequencies);
    window.show();
    EXPECT_FALSE(find<QCheckBox>(window, "DownloadFleetMapCheckBox")->isEnabled());
    EXPECT_TRUE(find<QCheckBox>(window, "DownLoadPrioritiesCheckBox")->isChecked());
    auto* banks = find<QComboBox>(window, "DownloadFromBankComboBox");
    EXPECT_EQ(banks->currentIndex(), 0);
    banks->setCurrentIndex(11); // L/12 of the Pro-2052's 50-channel banks
    EXPECT_EQ(find<QSpinBox>(window, "StartAtChannelSpinEdit")->value(), 551);
    EXPECT_EQ(find<QSpinBox>(window, "StopAtChannelSpinEdit")->value(), 600);

    auto* lists = find<QCheckBox>(window, "DownloadScanListsCheckBox");
    auto* priorities = find<QCheckBox>(window, "DownLoadPrioritiesCheckBox");
    lists->click();
    EXPECT_FALSE(priorities->isChecked());
    EXPECT_FALSE(priorities->isEnabled());
    lists->click();
    EXPECT_TRUE(priorities->isChecked());
    EXPECT_TRUE(priorities->isEnabled());

    auto* systems = find<QComboBox>(window, "SystemsComboBox");
    systems->setEditText("Brand New");
    EXPECT_EQ(find<QLabel>(window, "TTTypeLabel")->text(), "Type Not Found...");
    systems->setEditText("metro west");
    EXPECT_EQ(find<QLabel>(window, "TTTypeLabel")->text(), "E2-800");
}

// As in the upload window: a scanner that is silent is told in a message, not only in the status
// line, which the window's edge cuts.
TEST_F(TrunkedWindows, DownloadFromASilentScannerSaysSoInFull) {
    trunked::addMetro(tables);
    start(scanner::BC780XLT);
    ui::TDownloadForm window(scanner->link, settings, &tables.talkgroups, &tables.rules, &tables.refs.systems,
                             &tables.refs.frequencies);
    window.show();
    find<QComboBox>(window, "DownloadFromBankComboBox")->setCurrentIndex(1);
    find<QComboBox>(window, "SystemsComboBox")->setEditText("Metro");
    scanner->sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = {}, .onward = true});
    QTest::mouseClick(find<QPushButton>(window, "DownloadButton"), Qt::LeftButton);
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::NoAnswer);
    EXPECT_TRUE(tables.prompter.log.contains("message: Downloading Failed: No Reply from the Scanner"))
        << tables.prompter.log.join("\n").toStdString();
}

TEST_F(TrunkedWindows, AlphaTagWindowReadsAtOnceWhenAutomatic) {
    start(scanner::BC250Family);
    scanner->sim.scanner.state().trunkBanks[0].lists[0].tag = "FIRE";
    scanner->sim.scanner.state().searchRanges[QLatin1Char('C')].tag = "AIR";
    {
        ui::TAlphaTagForm window(scanner->link, settings);
        window.show();
        EXPECT_TRUE(scanner->link.isOpen());
        EXPECT_EQ(find<QSpinBox>(window, "ChannelNumberSpinEdit")->maximum(), 1000);
        find<QCheckBox>(window, "AutoCheckBox")->setChecked(true);
        auto* what = find<QComboBox>(window, "WhatToUploadComboBox");
        what->setCurrentIndex(3); // Scan List
        EXPECT_EQ(scanner->commands.last(), "TA L A A");
        EXPECT_EQ(find<QLineEdit>(window, "AlphaTagEdit")->text(), "FIRE");
        EXPECT_FALSE(find<QSpinBox>(window, "ChannelNumberSpinEdit")->isVisibleTo(&window));
        what->setCurrentIndex(4); // Search Range, read for bank entry C/3
        find<QComboBox>(window, "BankComboBox")->setCurrentIndex(2);
        EXPECT_EQ(scanner->commands.last(), "TA S C");
        EXPECT_EQ(find<QLineEdit>(window, "AlphaTagEdit")->text(), "AIR");
        // Slot 10 of a talkgroup ID goes out as "0".
        find<QCheckBox>(window, "AutoCheckBox")->setChecked(false);
        what->setCurrentIndex(2);
        find<QSpinBox>(window, "ChannelNumberSpinEdit")->setValue(10);
        find<QLineEdit>(window, "AlphaTagEdit")->setText("TAC 2");
        QTest::mouseClick(find<QPushButton>(window, "UploadButton"), Qt::LeftButton);
        EXPECT_EQ(scanner->commands.last(), "TA I C A0 TAC 2");
        QTest::mouseClick(find<QPushButton>(window, "Button1"), Qt::LeftButton);
    }
    EXPECT_FALSE(scanner->link.isOpen());
}

} // namespace
