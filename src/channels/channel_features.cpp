#include "channels/channel_features.h"

#include "scanner/model_traits.h"

#include <algorithm>

namespace qv::channels {

ChannelFeatures channelFeatures(int model, const QString& name) {
    using namespace scanner;
    const ModelTraits& t = modelTraits(model);
    ChannelFeatures f;
    f.bankSize = t.bankSize;
    f.bankCount = t.bankCount;
    f.channelCount = t.channelCount;
    f.bankListSize = t.bankCount;
    // The scanners that carry alpha tags are the ones with step, beep and download options too.
    f.alphaTags = f.stepSizes = f.beepAlerts = f.attenuatorControl = f.downloadOptions = t.alphaTags;
    f.tones = t.toneCommands;
    f.trunkProgrammingMode = t.channelBankSelection != ChannelBankSelection::None;
    f.extraReadAtNewBank = t.bareOkAfterManualEntry;
    switch (delayCommand(model, name)) {
    case DelayCommand::Amount:
        f.delay = ChannelFeatures::Delay::WithAmount;
        break;
    case DelayCommand::Switch:
        f.delay = ChannelFeatures::Delay::Switch;
        break;
    case DelayCommand::None:
        f.delay = ChannelFeatures::Delay::None;
        break;
    }
    // Before a scanner has named itself, the model's own first member decides.
    const ReportedModel* named = reportedModel(name);
    if (!named) named = reportedModel(QString::fromLatin1(t.reportedName));
    f.delayAmountList = t.alphaTags && named && named->delayAmounts;
    return f;
}

int trunkProgrammingBank(const ChannelFeatures& f, int start) {
    return std::clamp((start - 1) / std::max(1, f.bankSize) + 1, 1, f.bankCount);
}

} // namespace qv::channels
