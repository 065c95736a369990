/*
 * Turns the scanner flags into checked values and sets them on a link. Each flag found is removed
 * from args, so a command calls these functions before it counts or uses what is left. Bad values
 * end in a UsageError while no port has been touched.
 */
#include "cli/scanner_options.h"

#include "scanner/scanner_link.h"

namespace qv::cli {

int number(const std::string& text, const char* option, int low, int high) {
    try {
        size_t used = 0;
        // stoi stops at the first character that is not a digit, so the length check refuses
        // "9600x" (4 used of 5). Text without a number, or too large for an int, throws and
        // reaches the same usage error.
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= low && value <= high) return value;
    } catch (const std::exception&) {
    }
    throw UsageError{std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'"};
}

int modelNumber(const std::string& text) {
    const int byName = scanner::modelFromConfigurationName(QString::fromStdString(text));
    // A negative result means no model has that name, and the text is then read as a number.
    return byName >= 0 ? byName : number(text, "--model", 0, scanner::kScannerModelCount - 1);
}

void ScannerOptions::applyTo(scanner::ScannerLink& link) const {
    link.setModel(model);
    link.setPortName(QString::fromStdString(port));
    link.setSpeed(speed);
    link.setTiming(standardTiming ? scanner::LinkTiming::Standard : scanner::LinkTiming::Fast);
}

ScannerOptions takeScannerOptions(Args& args, const char* use, ModelFlag modelFlag) {
    (void)use;
    const auto missing = [](const char* option) { return UsageError{std::string(option) + " is required"}; };
    ScannerOptions o;
    // An empty value, as in "--port=", counts as missing.
    if (!takeOption(args, "--port", o.port) || o.port.empty()) throw missing("--port");
    std::string text;
    o.modelGiven = takeOption(args, "--model", text);
    if (o.modelGiven)
        o.model = modelNumber(text);
    else if (modelFlag == ModelFlag::Required)
        throw missing("--model");
    // The default speed depends on the model, so --model has to be settled first.
    o.speed = takeOption(args, "--baud", text) ? number(text, "--baud", 1, 4'000'000)
                                               : scanner::modelTraits(o.model).defaultSpeed;
    o.standardTiming = takeFlag(args, "--standard-timing");
    return o;
}

bool takeStartOption(Args& args, std::string& value) {
    const bool start = takeOption(args, "--start", value);
    std::string older;
    // Both spellings together are refused; with neither, value is left as the caller set it.
    if (!takeOption(args, "--start-channel", older)) return start;
    if (start) throw UsageError{"give --start once (--start-channel is its older spelling)"};
    value = older;
    return true;
}

} // namespace qv::cli
