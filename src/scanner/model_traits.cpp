#include "scanner/model_traits.h"

namespace qv::scanner {

namespace {

// Trunking types 0..8: E2-800, E1, E2-800, E2-900, E2-UHF, E2-VHi, EDACS wide, EDACS narrow, LTR.
constexpr std::array<const char*, 9> kCodesWithoutEdacsNarrowOrLtr{"2", "1", "2",     "3",    "4",
                                                                   "5", "6", nullptr, nullptr};
constexpr std::array<const char*, 9> kCodesBC780{"2", "1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::array<const char*, 9> kCodesBC250{"2", "1", "2", "3", "4", "5", "6", "7", "9"};

const ModelTraits kTraits[kScannerModelCount] = {
    {BC895XLT, "BC895XLT", 9600, 30, 10, 300, 'E', false, false, false, 2, kCodesWithoutEdacsNarrowOrLtr, 10,
     false, 6, 10},
    {BC245XLT, "BC245XLT", 9600, 30, 10, 300, 'J', false, false, false, 0, kCodesWithoutEdacsNarrowOrLtr, 10,
     true, 6, 20},
    {Pro2052, "Pro-2052", 9600, 50, 20, 1000, 'E', false, false, false, 0, kCodesWithoutEdacsNarrowOrLtr, 10,
     true, 6, 20},
    {BC780XLT, "BC780XLT", 19200, 50, 10, 500, 'J', true, true, true, 3, kCodesBC780, 10, true},
    {BC250Family, "BC250/785/296/796D", 19200, 100, 10, 1000, 'J', true, true, true, 3, kCodesBC250, 15,
     true},
};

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

ScannerMenuVisibility scannerMenuVisibility(int model) {
    const ModelTraits& t = modelTraits(model);
    return {t.alphaTags, t.alphaTags, t.versionQuery};
}

} // namespace qv::scanner
