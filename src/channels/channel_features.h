// What the channel flows and the Channel Manager window need to know about the configured scanner:
// banks, which channel settings it takes, which delay command its reported name gets. Read from the
// model traits; flows ask these questions instead of comparing models.
#pragma once

#include <QString>

namespace qv::channels {

struct ChannelFeatures {
    int bankSize = 30, bankCount = 10, channelCount = 300;
    int bankListSize = 10;             // entries of the window's bank lists before "All"
    bool tones = false;                // the tone command and list
    bool alphaTags = false;            // channel and bank alpha tags, alignment
    bool stepSizes = false;            // step command and step read
    bool beepAlerts = false;           // per-channel beep alert
    bool attenuatorControl = false;    // the window shows Attenuate
    bool downloadOptions = false;      // delay amounts, tone lock-outs, bank tags on the Download page
    bool trunkProgrammingMode = false; // a selection upload may start in trunk programming mode
    bool bankSelectByDigit = false;    // that mode selects banks "1".."0" (else by number 1..20)
    bool extraReadAtNewBank = false;   // one more channel read when a download reaches a new bank
    enum class Delay { None, Switch, WithAmount } delay = Delay::None;
    bool delayAmountList = false; // the window offers delay amounts
};

// `modelName` is what the scanner reported when the port was opened (empty when nothing was read).
ChannelFeatures channelFeatures(int model, const QString& modelName);

// The bank (1..) a selection upload in trunk programming mode starts in, from its first channel.
int trunkProgrammingBank(const ChannelFeatures& features, int startChannel);

} // namespace qv::channels
