// Channel mass change and sort: one set of changes applied to the selected rows, optionally their
// deletion, and a sort of their contents across the channel numbers they occupy (with renumbering),
// through a temporary sort file. Bank label and priority rows are never touched.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::core {
class Prompter;
}

namespace qv::channels {

class BankFile;
class ChannelRules;

// One value per field whose "Change" box is checked; texts as typed or picked.
struct ChannelMassChangeOptions {
    std::optional<QString> user, cls, service, mode, tone, alphaTag, delayAmount, stepSize;
    std::optional<bool> lockout, delay, trunked, attenuate, record, beepAlert, customLogic;
    std::optional<int> renumberFrom; // with a sort: channels r, r + 1, ... in record order
    bool deleteRows = false;
    std::optional<int> sortOrder; // position in sortOrderCaptions()
    bool descending = false;
};

const QStringList& sortOrderCaptions();    // "Alpha Tag", "Frequency", ...
const QStringList& sortOrderExpressions(); // "Upper(AlphaTag)", "Str(Frequency,15,9)", ...

struct ChannelMassChangeResult {
    bool ran = false;
    long changed = 0; // channel rows changed (or deleted)
    bool cancelled = false;
    bool sorted = false;
};

// `selected` are record numbers; they are visited in ascending order whatever order they come in.
ChannelMassChangeResult channelMassChange(BankFile& file, ChannelRules& rules, std::vector<long> selected,
                                          const ChannelMassChangeOptions& options, core::Prompter& prompter);

} // namespace qv::channels
