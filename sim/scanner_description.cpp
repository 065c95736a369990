#include "sim/scanner_description.h"

#include <iterator>

namespace qv::sim {

namespace {

// Each scanner written out whole, so that a reader checks a row against the scanner's manual
// without following a base row.
const ScannerDescription kScanners[kSimulatedModelCount] = {
    {
        .model = BC895XLT,
        .name = "BC895XLT",
        .defaultSpeed = 9600,
        .bankSize = 30,
        .banks = 10,
        .channels = 300,
        .lastScanList = 'E',
        .tones = true,
        .toneDigits = 2,
        .channelToneDigits = 2,
    },
    {
        .model = BC245XLT,
        .name = "BC245XLT",
        .defaultSpeed = 9600,
        .bankSize = 30,
        .banks = 10,
        .channels = 300,
        .lastScanList = 'J',
        .identifies = true,
        .trunkTypes = true,
        .priorityIds = true,
        .typeCodes = "123456  ",
    },
    {
        .model = Pro2052,
        .name = "PRO2052",
        .defaultSpeed = 9600,
        .bankSize = 50,
        .banks = 20,
        .channels = 1000,
        .lastScanList = 'E',
        .identifies = true,
        .trunkTypes = true,
        .priorityIds = true,
        .typeCodes = "123456  ",
    },
    {
        .model = BC780XLT,
        .name = "BC780XLT",
        .defaultSpeed = 19200,
        .bankSize = 50,
        .banks = 10,
        .channels = 500,
        .lastScanList = 'J',
        .identifies = true,
        .trunkTypes = true,
        .priorityIds = true,
        .tones = true,
        .alphaTags = true,
        .trunkFrequency = true,
        .toneDigits = 3,
        .channelToneDigits = 3,
        .delayAmounts = true,
        .typeCodes = "12345678",
        .lockoutMenu = LockoutMenu::Menu3,
        .trunkKeySetsIndicator = true,
    },
    {
        .model = BC250Family,
        .name = "BC785D",
        .defaultSpeed = 19200,
        .bankSize = 100,
        .banks = 10,
        .channels = 1000,
        .lastScanList = 'J',
        .identifies = true,
        .trunkTypes = true,
        .trunkBankOn = true,
        .priorityIds = true,
        .tones = true,
        .alphaTags = true,
        .trunkFrequency = true,
        .toneDigits = 3,
        .channelToneDigits = 3,
        .delayAmounts = true,
        .bareOkOnEntry = true,
        .typeCodes = "12345679",
        .lockoutMenu = LockoutMenu::Menu22,
        .trunkKeySetsIndicator = true,
        .scanKeyTracks = true,
    },
};

const ReportedName kNames[] = {
    {"BC895XLT", BC895XLT},  {"BC245XLT", BC245XLT},  {"PRO2052", Pro2052},    {"BC780XLT", BC780XLT},
    {"BC250D", BC250Family}, {"BC785D", BC250Family}, {"BC296D", BC250Family}, {"BC796D", BC250Family},
};

} // namespace

const ScannerDescription* describedScanner(int model) {
    return model >= 0 && model < kSimulatedModelCount ? &kScanners[model] : nullptr;
}

const ReportedName* reportedNamesBegin() {
    return std::begin(kNames);
}

const ReportedName* reportedNamesEnd() {
    return std::end(kNames);
}

} // namespace qv::sim
