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

const ModelTraits kTraits[kScannerModelCount] = {
    {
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
        .idByKeypadInTrunkMode = true,
        .delay = DelayCommand::Switch,
    },
    {
        .model = BC245XLT,
        .configurationName = "BC245XLT",
        .reportedName = "BC245XLT",
        .defaultSpeed = 9600,
        .bankSize = 30,
        .bankCount = 10,
        .channelCount = 300,
        .lastScanListLetter = 'J',
        .trunkTypeCommands = true,
        .priorityIds = true,
        .versionQuery = true,
        .typeCodes = kCodesWithoutEdacsNarrowOrLtr,
        .leaveTrunkFirst = 6,
        .leaveTrunkLast = 20,
        .trunkProgramming = TrunkProgramming::BC245,
        .trunkWait = TrunkWaitKind::BC245,
        .trunkWaitTraits = {.first = 9,
                            .last = 12,
                            .first2 = 15,
                            .last2 = 18,
                            .display = Display::StatusPanel,
                            .confirmKey = "KEY01"},
        .channelBankSelection = ChannelBankSelection::BC245,
        .delay = DelayCommand::Switch,
    },
    {
        .model = Pro2052,
        .configurationName = "Pro-2052",
        .reportedName = "PRO2052",
        .defaultSpeed = 9600,
        .bankSize = 50,
        .bankCount = 20,
        .channelCount = 1000,
        .lastScanListLetter = 'E',
        .trunkTypeCommands = true,
        .priorityIds = true,
        .versionQuery = true,
        .typeCodes = kCodesWithoutEdacsNarrowOrLtr,
        .leaveTrunkFirst = 6,
        .leaveTrunkLast = 20,
        .trunkProgramming = TrunkProgramming::Pro2052,
        .trunkWait = TrunkWaitKind::None,
        .clearedId = "000000",
        .channelBankSelection = ChannelBankSelection::Pro2052,
        .delay = DelayCommand::Switch,
    },
    {
        .model = BC780XLT,
        .configurationName = "BC780XLT",
        .reportedName = "BC780XLT",
        .defaultSpeed = 19200,
        .bankSize = 50,
        .bankCount = 10,
        .channelCount = 500,
        .lastScanListLetter = 'J',
        .trunkTypeCommands = true,
        .priorityIds = true,
        .toneCommands = true,
        .alphaTags = true,
        .versionQuery = true,
        .trunkFrequencyFlag = true,
        .toneDigits = 3,
        .channelToneDigits = 3,
        .typeCodes = kCodesBC780,
        .idReplyLength = 10,
        .alphaTagWidth = 16,
        .trunkTypeQueryNamesBank = true,
        .manualModeChecksLcd = true,
        .trunkProgramming = TrunkProgramming::BC780,
        .trunkWait = TrunkWaitKind::BC780,
        .trunkWaitTraits = {.first = 9, .last = 16, .confirmKey = "KEY01", .clearLine2OnCancel = true},
        .readsTalkgroupIds = true,
        .lockoutClearing = LockoutClearing::Menu3,
        .trunkKeyTogglesIndicator = true,
    },
    {
        .model = BC250Family,
        .configurationName = "BC250/785/296/796D",
        .reportedName = "BC785D",
        .defaultSpeed = 19200,
        .bankSize = 100,
        .bankCount = 10,
        .channelCount = 1000,
        .lastScanListLetter = 'J',
        .trunkTypeCommands = true,
        .priorityIds = true,
        .toneCommands = true,
        .alphaTags = true,
        .versionQuery = true,
        .trunkBankOnCommand = true,
        .trunkFrequencyFlag = true,
        .toneDigits = 3,
        .channelToneDigits = 3,
        .typeCodes = kCodesBC250,
        .idReplyLength = 15,
        .alphaTagWidth = 16,
        .manualModeCommand = "MA001",
        .manualModeConfirmKey01 = false,
        .bareOkAfterManualEntry = true,
        .trunkProgramming = TrunkProgramming::BC780,
        .trunkWait = TrunkWaitKind::BC250,
        .trunkWaitTraits = {.first = 10, .last = 17, .answersMd01AndNg = true, .confirmKey = "KEY07"},
        .readsTalkgroupIds = true,
        .lockoutClearing = LockoutClearing::Menu22,
        .trunkKeyTogglesIndicator = true,
        .scanKeyAlwaysTracks = true,
    },
};

// The names the scanners report. The BC250D is left out of the version check, as it always was.
const ReportedModel kReportedModels[] = {
    {"BC895XLT", BC895XLT, true, DelayCommand::None, '6', false},
    {"BC245XLT", BC245XLT, true, DelayCommand::None, '6', false},
    {"PRO2052", Pro2052, false, DelayCommand::None, '6', false},
    {"BC780XLT", BC780XLT, true, DelayCommand::Amount, '6', true},
    {"BC250D", BC250Family, false, DelayCommand::None, '6', false},
    {"BC785D", BC250Family, true, DelayCommand::Amount, '7', true},
    {"BC296D", BC250Family, true, DelayCommand::Switch, '6', false},
    {"BC796D", BC250Family, true, DelayCommand::Amount, '7', true},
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
