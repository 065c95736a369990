// Every value of the model table that the scanners' documentation states, written out as literals:
// a row changed by mistake fails here even where the simulator and the flows would agree with it.
#include "scanner/model_traits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qv::scanner {
namespace {

std::string codesOf(const ModelTraits& t) {
    std::string codes;
    for (const char* c : t.typeCodes)
        codes += c ? c : "-";
    return codes;
}

TEST(ModelTraits, EveryDocumentedValueOfEveryModel) {
    struct Row {
        int model;
        const char* configurationName;
        int defaultSpeed;
        int bankSize, banks, channels;
        char lastList;
        const char* typeCodes; // trunking types 0..8, "-" sent without a code; nullptr: no "TR"
        int toneDigits;        // "CS" codes
        int channelToneDigits; // tone digits of a "MA" reply
        bool trunkFrequencyMark;
        int idReplyLength;
        bool alphaTags;
        // Trunk tracking: the codes the wait accepts, its time limit, and the codes read as tracking
        // when manual mode is entered.
        int waitFirst, waitLast, waitFirst2, waitLast2, waitLimitMs;
        int leaveFirst, leaveLast;
    };
    const Row rows[] = {
        {BC895XLT, "BC895XLT", 9600,  30, 10, 300, 'E', nullptr, 2, 2,
         false,    10,         false, 7,  10, -1,  -1,  8000,    6, 10},
        {BC245XLT, "BC245XLT", 9600,  30, 10, 300, 'J', "2123456--", 2, 0,
         false,    10,         false, 9,  12, 15,  18,  8000,        6, 20},
        {Pro2052, "Pro-2052", 9600,  50, 20, 1000, 'E', "2123456--", 2, 0,
         false,   10,         false, 0,  0,  -1,   -1,  8000,        6, 20},
        {BC780XLT, "BC780XLT", 19200, 50, 10, 500, 'J', "212345678", 3, 3,
         true,     10,         true,  9,  16, -1,  -1,  8000,        0, 0},
        {BC250Family, "BC250/785/296/796D",
         19200,       100,
         10,          1000,
         'J',         "212345679",
         3,           3,
         true,        15,
         true,        10,
         17,          -1,
         -1,          8000,
         0,           0},
    };
    for (const Row& r : rows) {
        const ModelTraits& t = modelTraits(r.model);
        SCOPED_TRACE(r.configurationName);
        EXPECT_EQ(t.model, r.model);
        EXPECT_STREQ(t.configurationName, r.configurationName);
        EXPECT_EQ(modelFromConfigurationName(QString::fromLatin1(r.configurationName)), r.model);
        EXPECT_EQ(t.defaultSpeed, r.defaultSpeed);
        EXPECT_EQ(t.bankSize, r.bankSize);
        EXPECT_EQ(t.bankCount, r.banks);
        EXPECT_EQ(t.channelCount, r.channels);
        EXPECT_EQ(t.lastScanListLetter, r.lastList);
        EXPECT_EQ(t.trunkTypeCommands, r.typeCodes != nullptr);
        if (r.typeCodes) {
            EXPECT_EQ(codesOf(t), r.typeCodes);
        }
        EXPECT_EQ(t.toneDigits, r.toneDigits);
        EXPECT_EQ(t.channelToneDigits, r.channelToneDigits);
        EXPECT_EQ(t.trunkFrequencyFlag, r.trunkFrequencyMark);
        EXPECT_EQ(t.idReplyLength, r.idReplyLength);
        EXPECT_EQ(t.alphaTags, r.alphaTags);
        EXPECT_EQ(t.alphaTagWidth, r.alphaTags ? 16 : 0);
        if (r.waitFirst > 0) {
            EXPECT_EQ(t.trunkWaitTraits.first, r.waitFirst);
            EXPECT_EQ(t.trunkWaitTraits.last, r.waitLast);
            EXPECT_EQ(t.trunkWaitTraits.first2, r.waitFirst2);
            EXPECT_EQ(t.trunkWaitTraits.last2, r.waitLast2);
            EXPECT_EQ(t.trunkWaitTraits.limitMs, r.waitLimitMs);
            EXPECT_EQ(t.trunkWaitTraits.pollReadLength, 5);
        } else {
            EXPECT_EQ(t.trunkWait, TrunkWaitKind::None);
        }
        EXPECT_EQ(t.leaveTrunkFirst, r.leaveFirst);
        EXPECT_EQ(t.leaveTrunkLast, r.leaveLast);
    }
    // The confirming keys, the BC250 family's extra answers to "MD01" and "NG", and the short check.
    EXPECT_STREQ(modelTraits(BC895XLT).trunkWaitTraits.confirmKey, "KEY01");
    EXPECT_STREQ(modelTraits(BC245XLT).trunkWaitTraits.confirmKey, "KEY01");
    EXPECT_STREQ(modelTraits(BC780XLT).trunkWaitTraits.confirmKey, "KEY01");
    EXPECT_STREQ(modelTraits(BC250Family).trunkWaitTraits.confirmKey, "KEY07");
    EXPECT_TRUE(modelTraits(BC250Family).trunkWaitTraits.answersMd01AndNg);
    EXPECT_FALSE(modelTraits(BC780XLT).trunkWaitTraits.answersMd01AndNg);
    EXPECT_EQ(shortTrunkWait().first, 6);
    EXPECT_EQ(shortTrunkWait().last, 10);
    EXPECT_EQ(shortTrunkWait().limitMs, 5000);
    EXPECT_EQ(shortTrunkWait().pollReadLength, 10);
    // Manual mode: the BC780XLT asks its trunk indicator, the BC250 family always sends "MA001" and
    // no "KEY01".
    EXPECT_TRUE(modelTraits(BC780XLT).manualModeChecksLcd);
    EXPECT_STREQ(modelTraits(BC250Family).manualModeCommand, "MA001");
    EXPECT_FALSE(modelTraits(BC250Family).manualModeConfirmKey01);
    for (int m : {BC895XLT, BC245XLT, Pro2052, BC780XLT})
        EXPECT_TRUE(modelTraits(m).manualModeConfirmKey01) << m;
    // A stored model outside 0..4 is read as the default, the BC780XLT.
    EXPECT_EQ(modelTraits(7).model, BC780XLT);
    EXPECT_EQ(modelFromConfigurationName("BC785D"), -1);
}

TEST(ModelTraits, WhatEachReportedNameChanges) {
    struct Row {
        int model;
        const char* reported;
        DelayCommand delay;  // the channel upload's delay command
        bool versionChecked; // "Show Scanner Version..." compares it with the configured model
        char lockoutMenuDigit;
        bool delayAmounts; // the Channel Manager offers the delay-amount list
    };
    const Row rows[] = {
        {BC895XLT, "BC895XLT", DelayCommand::Switch, true, '6', false},
        {BC245XLT, "BC245XLT", DelayCommand::Switch, true, '6', false},
        {Pro2052, "PRO2052", DelayCommand::Switch, false, '6', false},
        {BC780XLT, "BC780XLT", DelayCommand::Amount, true, '6', true},
        {BC250Family, "BC250D", DelayCommand::None, false, '6', false},
        {BC250Family, "BC785D", DelayCommand::Amount, true, '7', true},
        {BC250Family, "BC296D", DelayCommand::Switch, true, '6', false},
        {BC250Family, "BC796D", DelayCommand::Amount, true, '7', true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reported);
        const ReportedModel* reported = reportedModel(QString::fromLatin1(r.reported));
        ASSERT_NE(reported, nullptr);
        EXPECT_EQ(reported->model, r.model);
        EXPECT_EQ(delayCommand(r.model, QString::fromLatin1(r.reported)), r.delay);
        EXPECT_EQ(reported->versionChecked, r.versionChecked);
        EXPECT_EQ(reported->lockoutMenuDigit, r.lockoutMenuDigit);
        EXPECT_EQ(reported->delayAmounts, r.delayAmounts);
    }
    EXPECT_EQ(reportedModelsEnd() - reportedModelsBegin(), 8);
    EXPECT_EQ(reportedModel("PRO-2052"), reportedModel("PRO2052"));
    // A scanner that reports nothing known gets its configured model's delay command.
    EXPECT_EQ(delayCommand(BC245XLT, ""), DelayCommand::Switch);
    EXPECT_EQ(delayCommand(BC250Family, ""), DelayCommand::None);
    EXPECT_EQ(delayCommand(BC780XLT, ""), DelayCommand::None);
}

TEST(ModelTraits, TheTrunkedWindowsCheckBoxesPerModel) {
    constexpr Offer on = Offer::On, off = Offer::OffDisabled, hidden = Offer::Hidden;
    struct Row {
        int model;
        // Upload: fleet map, priorities, beep alert, lock-outs, clear lock-outs, enabled lists, wait.
        std::array<Offer, 7> upload;
        // Download: type and fleet map, priorities, beep alert.
        std::array<Offer, 3> download;
    };
    const Row rows[] = {
        {BC895XLT, {off, off, off, on, on, on, hidden}, {off, off, off}},
        {BC245XLT, {on, on, off, on, on, on, hidden}, {on, on, off}},
        {Pro2052, {on, off, off, off, off, off, on}, {off, on, off}},
        {BC780XLT, {on, on, on, on, on, on, on}, {on, on, on}},
        {BC250Family, {on, on, on, on, on, on, on}, {on, on, on}},
    };
    for (const Row& r : rows) {
        const TrunkUploadOffers& u = modelTraits(r.model).uploadOffers;
        const TrunkDownloadOffers& d = modelTraits(r.model).downloadOffers;
        EXPECT_EQ((std::array<Offer, 7>{u.fleetMap, u.priorities, u.beepAlert, u.lockOuts, u.clearLockOuts,
                                        u.enabledScanLists, u.waitForTrunkMode}),
                  r.upload)
            << r.model;
        EXPECT_EQ((std::array<Offer, 3>{d.fleetMap, d.priorities, d.beepAlert}), r.download) << r.model;
    }
}

TEST(ModelTraits, ScannerMenuItemsPerModel) {
    for (int m = 0; m < kScannerModelCount; ++m) {
        const ScannerMenuVisibility v = scannerMenuVisibility(m);
        EXPECT_EQ(v.uploadAlphaTags, m == BC780XLT || m == BC250Family) << m;
        EXPECT_EQ(v.manageSearchRanges, m == BC780XLT || m == BC250Family) << m;
        EXPECT_EQ(v.showScannerVersion, m != BC895XLT) << m;
    }
}

} // namespace
} // namespace qv::scanner
