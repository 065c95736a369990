// What the "Number Converter" window does with its three boxes, apart from the widgets, so the
// command-line tool answers exactly as the window would.
#pragma once

#include <string>

namespace qv::tools {

struct ConverterBoxes {
    std::string decimal, hex, afs;
};

struct ConverterStep {
    enum Outcome {
        Filled,  // the other two boxes were set
        Refused, // `message` is shown and the focus goes back to the source box
        Nothing, // the input does not convert and nothing is said
    } outcome = Nothing;
    std::string message;
};

inline constexpr const char* kNotDecimal = "This is not a decimal number.";
inline constexpr const char* kNotHexadecimal = "This is not a hexadecimal number.";

// "to Hex./AFS": the decimal box to the other two.
ConverterStep decimalToOthers(ConverterBoxes& boxes);
// "to Dec./AFS": the hexadecimal box to the other two; an empty box counts as 0. More than 8
// significant digits (only the command line can give them) is no 32-bit value: Nothing.
ConverterStep hexToOthers(ConverterBoxes& boxes);
// "to Dec./Hex": the AFS box to the other two; a text that does not read changes nothing silently.
ConverterStep afsToOthers(ConverterBoxes& boxes);

} // namespace qv::tools
