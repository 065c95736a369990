#include "scanner/model_traits.h"

#include <QByteArray>

namespace qv::scanner {

namespace {

// Trunking types 0..8: E2-800, E1, E2-800, E2-900, E2-UHF, E2-VHi, EDACS wide, EDACS narrow, LTR.
constexpr std::array<const char*, 9> kCodesWithoutEdacsNarrowOrLtr{"2", "1", "2",     "3",    "4",
                                                                   "5", "6", nullptr, nullptr};
constexpr std::array<const char*, 9> kCodesBC780{"2", "1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::array<const char*, 9> kCodesBC250{"2", "1", "2", "3", "4", "5", "6", "7", "9"};

using Display = TrunkWaitTraits::Display;

// A row made from a shared base row and the changes of one model.
template <typename Change> constexpr ModelTraits derive(ModelTraits base, Change change) {
    change(base);
    return base;
}

// The BC245XLT and the Pro-2052: trunk types, fleet map and priority IDs, but no alpha tags or tones.
constexpr ModelTraits kKeypadTrunker = {
    .defaultSpeed = 9600,
    .trunkTypeCommands = true,
    .priorityIds = true,
    .versionQuery = true,
    .typeCodes = kCodesWithoutEdacsNarrowOrLtr,
    .leaveTrunkFirst = 6,
    .leaveTrunkLast = 20,
    .uploadOffers = {.beepAlert = Offer::OffDisabled},
    .downloadOffers = {.beepAlert = Offer::OffDisabled},
    .delay = DelayCommand::Switch,
};

// The BC780XLT and its successors of the BC250 family: alpha tags, tones, trunk-frequency marks,
// and a trunk wait that the user may skip.
constexpr ModelTraits kTagScanner = {
    .defaultSpeed = 19200,
    .bankCount = 10,
    .lastScanListLetter = 'J',
    .trunkTypeCommands = true,
    .priorityIds = true,
    .toneCommands = true,
    .alphaTags = true,
    .versionQuery = true,
    .trunkFrequencyFlag = true,
    .toneDigits = 3,
    .channelToneDigits = 3,
    .alphaTagWidth = 16,
    .trunkProgramming = TrunkProgramming::BC780,
    .trunkUpload = {.waitIsOptional = true, .acquiredStatusBeforeIds = false, .shortWaitBeforeIds = true},
    .readsTalkgroupIds = true,
};

constexpr ModelTraits kBC895XLT = {
    .model = BC895XLT,
    .configurationName = "BC895XLT",
    .reportedName = "BC895XLT",
    .defaultSpeed = 9600,
    .bankSize = 30,
    .bankCount = 10,
    .channelCount = 300,
    .lastScanListLetter = 'E',
    .toneCommands = true,
    .toneDigits = 2,
    .channelToneDigits = 2,
    .typeCodes = kCodesWithoutEdacsNarrowOrLtr,
    .leaveTrunkFirst = 6,
    .leaveTrunkLast = 10,
    .trunkProgramming = TrunkProgramming::SelectBankOnly,
    .trunkWait = TrunkWaitKind::BC895,
    .trunkWaitTraits = {.first = 7, .last = 10, .display = Display::StatusPanel, .confirmKey = "KEY01"},
    .trunkDownload = TrunkDownloadTracking::BeforeScanLists,
    .uploadOffers = {.fleetMap = Offer::OffDisabled,
                     .priorities = Offer::OffDisabled,
                     .beepAlert = Offer::OffDisabled,
                     .waitForTrunkMode = Offer::Hidden},
    .downloadOffers = {.fleetMap = Offer::OffDisabled,
                       .priorities = Offer::OffDisabled,
                       .beepAlert = Offer::OffDisabled},
    .idByKeypadInTrunkMode = true,
    .delay = DelayCommand::Switch,
};

constexpr ModelTraits kBC245XLT = derive(kKeypadTrunker, [](ModelTraits& t) {
    t.model = BC245XLT;
    t.configurationName = "BC245XLT";
    t.reportedName = "BC245XLT";
    t.bankSize = 30;
    t.bankCount = 10;
    t.channelCount = 300;
    t.lastScanListLetter = 'J';
    t.trunkProgramming = TrunkProgramming::BC245;
    t.trunkWait = TrunkWaitKind::BC245;
    t.trunkWaitTraits = {.first = 9,
                         .last = 12,
                         .first2 = 15,
                         .last2 = 18,
                         .display = Display::StatusPanel,
                         .confirmKey = "KEY01"};
    t.trunkUpload.acquiredStatusAtWait = true;
    t.uploadOffers.waitForTrunkMode = Offer::Hidden;
    t.channelBankSelection = ChannelBankSelection::BC245;
});

constexpr ModelTraits kPro2052 = derive(kKeypadTrunker, [](ModelTraits& t) {
    t.model = Pro2052;
    t.configurationName = "Pro-2052";
    t.reportedName = "PRO2052";
    t.bankSize = 50;
    t.bankCount = 20;
    t.channelCount = 1000;
    t.lastScanListLetter = 'E';
    t.trunkProgramming = TrunkProgramming::Pro2052;
    t.trunkWait = TrunkWaitKind::None;
    t.trunkDownload = TrunkDownloadTracking::TunedByHand;
    t.uploadOffers.priorities = Offer::OffDisabled;
    t.uploadOffers.lockOuts = Offer::OffDisabled;
    t.uploadOffers.clearLockOuts = Offer::OffDisabled;
    t.uploadOffers.enabledScanLists = Offer::OffDisabled;
    t.downloadOffers.fleetMap = Offer::OffDisabled;
    t.clearedId = "000000";
    t.channelBankSelection = ChannelBankSelection::Pro2052;
});

constexpr ModelTraits kBC780XLT = derive(kTagScanner, [](ModelTraits& t) {
    t.model = BC780XLT;
    t.configurationName = "BC780XLT";
    t.reportedName = "BC780XLT";
    t.bankSize = 50;
    t.channelCount = 500;
    t.typeCodes = kCodesBC780;
    t.idReplyLength = 10;
    t.trunkTypeQueryNamesBank = true;
    t.manualModeChecksLcd = true;
    t.trunkWait = TrunkWaitKind::BC780;
    t.trunkWaitTraits = {.first = 9, .last = 16, .confirmKey = "KEY01", .clearLine2OnCancel = true};
    t.trunkUpload.keyWhenTracking = 1;
    t.trunkUpload.waitAgainBeforeIds = true;
    t.lockoutClearing = LockoutClearing::Menu3;
});

constexpr ModelTraits kBC250Family = derive(kTagScanner, [](ModelTraits& t) {
    t.model = BC250Family;
    t.configurationName = "BC250/785/296/796D";
    t.reportedName = "BC785D";
    t.bankSize = 100;
    t.channelCount = 1000;
    t.trunkBankOnCommand = true;
    t.typeCodes = kCodesBC250;
    t.idReplyLength = 15;
    t.manualModeCommand = "MA001";
    t.manualModeConfirmKey01 = false;
    t.bareOkAfterManualEntry = true;
    t.trunkWait = TrunkWaitKind::BC250;
    t.trunkWaitTraits = {.first = 10, .last = 17, .answersMd01AndNg = true, .confirmKey = "KEY07"};
    t.trunkUpload.waitingStatusFirst = true;
    t.trunkUpload.keyBeforeWait = 0;
    t.trunkUpload.keyWhenTracking = 7;
    t.trunkUpload.keyWhenNotWaiting = 7;
    t.trunkUpload.keyOneAroundScanLists = false;
    t.lockoutClearing = LockoutClearing::Menu22;
});

const ModelTraits kTraits[kScannerModelCount] = {kBC895XLT, kBC245XLT, kPro2052, kBC780XLT, kBC250Family};

// The names the scanners report. The version check names no BC250D, so it never warns about one.
const ReportedModel kReportedModels[] = {
    {.name = "BC895XLT",
     .model = BC895XLT,
     .versionChecked = true,
     .delay = DelayCommand::None,
     .lockoutMenuDigit = '6',
     .delayAmounts = false},
    {.name = "BC245XLT",
     .model = BC245XLT,
     .versionChecked = true,
     .delay = DelayCommand::None,
     .lockoutMenuDigit = '6',
     .delayAmounts = false},
    {.name = "PRO2052",
     .model = Pro2052,
     .versionChecked = false,
     .delay = DelayCommand::None,
     .lockoutMenuDigit = '6',
     .delayAmounts = false},
    {.name = "BC780XLT",
     .model = BC780XLT,
     .versionChecked = true,
     .delay = DelayCommand::Amount,
     .lockoutMenuDigit = '6',
     .delayAmounts = true},
    {.name = "BC250D",
     .model = BC250Family,
     .versionChecked = false,
     .delay = DelayCommand::None,
     .lockoutMenuDigit = '6',
     .delayAmounts = false},
    {.name = "BC785D",
     .model = BC250Family,
     .versionChecked = true,
     .delay = DelayCommand::Amount,
     .lockoutMenuDigit = '7',
     .delayAmounts = true},
    {.name = "BC296D",
     .model = BC250Family,
     .versionChecked = true,
     .delay = DelayCommand::Switch,
     .lockoutMenuDigit = '6',
     .delayAmounts = false},
    {.name = "BC796D",
     .model = BC250Family,
     .versionChecked = true,
     .delay = DelayCommand::Amount,
     .lockoutMenuDigit = '7',
     .delayAmounts = true},
};

const TrunkWaitTraits kShortTrunkWait{.first = 6,
                                      .last = 10,
                                      .pollReadLength = 10,
                                      .limitMs = 5000,
                                      .display = Display::None,
                                      .finalDrain = false};

} // namespace

bool isValidModel(int model) {
    return model >= 0 && model < kScannerModelCount;
}

const ModelTraits& modelTraits(int model) {
    return kTraits[isValidModel(model) ? model : BC780XLT];
}

QString configurationName(int model) {
    return isValidModel(model) ? QString::fromLatin1(kTraits[model].configurationName) : QString();
}

int modelFromConfigurationName(const QString& name) {
    for (const auto& t : kTraits)
        if (name == QLatin1String(t.configurationName)) return t.model;
    return -1;
}

const ReportedModel* reportedModel(const QString& name) {
    const QString n = name == QLatin1String("PRO-2052") ? QStringLiteral("PRO2052") : name;
    for (const auto& r : kReportedModels)
        if (n == QLatin1String(r.name)) return &r;
    return nullptr;
}

const ReportedModel* reportedModelsBegin() {
    return std::begin(kReportedModels);
}

const ReportedModel* reportedModelsEnd() {
    return std::end(kReportedModels);
}

DelayCommand delayCommand(int model, const QString& reportedName) {
    const ReportedModel* named = reportedModel(reportedName);
    const DelayCommand byName = named ? named->delay : DelayCommand::None;
    const DelayCommand byModel = modelTraits(model).delay;
    return byName > byModel ? byName : byModel;
}

int replyLines(int model, const QByteArray& command) {
    for (const MultiLineReply& m : modelTraits(model).multiLineReplies)
        if (m.prefix && command.startsWith(m.prefix)) return m.lines;
    return 1;
}

const TrunkWaitTraits& shortTrunkWait() {
    return kShortTrunkWait;
}

ScannerMenuVisibility scannerMenuVisibility(int model) {
    const ModelTraits& t = modelTraits(model);
    return {t.alphaTags, t.alphaTags, t.versionQuery};
}

} // namespace qv::scanner
