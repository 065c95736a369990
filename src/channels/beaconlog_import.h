// Import of a Beaconlog bank file into a new bank file: its channel rows are copied, its bank and
// priority rows are not; at each bank row the user may choose where that bank's channels continue,
// skip the bank, or keep the Beaconlog channel numbers from there on.
#pragma once

#include <QString>
#include <functional>

namespace qv::core {
class Prompter;
}

namespace qv::channels {

class BankFile;
class ChannelRules;

inline constexpr const char* kNotBeaconlogText = "This is not a valid Beaconlog Bank file.";

// Empty when the file is a Beaconlog bank file; otherwise why not ("File does not exist.",
// "Database Engine could not open file.", or kNotBeaconlogText).
QString beaconlogLayoutProblem(const QString& path);

// What the dialog shows at a bank row and what the user answered.
struct BeaconlogBankQuestion {
    QString bankLabel; // the bank row's Bank and Class, joined by a blank
    int lastChannel = 0;
    int nextChannel = 1;
    bool skipBank = false;
    bool keepBeaconlogNumbers = false; // "Do not show this dialog anymore..."
    bool cancel = false;
};

struct BeaconlogImportResult {
    bool ran = false;
    bool cancelled = false;
    int channels = 0;
};

// Reads `beaconlogPath` into the open (new, empty) bank file. `ask` is called at each bank row until
// the user chooses to keep the Beaconlog numbers; `progress` gets the Beaconlog row count once, then
// each step.
BeaconlogImportResult importBeaconlog(const QString& beaconlogPath, BankFile& target, ChannelRules& rules,
                                      core::Prompter& prompter,
                                      const std::function<void(BeaconlogBankQuestion&)>& ask,
                                      const std::function<void(int position, int count)>& progress = {});

} // namespace qv::channels
