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
    f.tones = t.alphaTags || t.channelToneDigits > 0;
    f.trunkProgrammingMode = !t.alphaTags && t.channelToneDigits == 0;
    f.bankSelectByDigit = f.trunkProgrammingMode && t.bankCount == 10;
    f.extraReadAtNewBank = t.alphaTags && t.bankSize == 100;
    const bool amountByName = name == "BC785D" || name == "BC796D" || name == "BC780XLT";
    if (amountByName)
        f.delay = ChannelFeatures::Delay::WithAmount;
    else if (!t.alphaTags || name == "BC296D")
        f.delay = ChannelFeatures::Delay::Switch;
    f.delayAmountList = t.alphaTags && (t.bankSize != 100 || name == "BC785D" || name == "BC796D");
    return f;
}

QString trunkProgrammingBank(const ChannelFeatures& f, int start) {
    if (f.bankSelectByDigit) {
        const int bank = start > 9 * 30 ? 10 : (start - 1) / 30 + 1;
        return QString::number(bank % 10);
    }
    return QString::number(std::clamp((start - 1) / 50 + 1, 1, 20));
}

} // namespace qv::channels
