// convert and sizecode: the number converter and the size code helper on the command line.
#include "cli/cli.h"

#include "engine/codepage.h"
#include "tools/number_converter.h"
#include "tools/size_codes.h"
#include "tools/talkgroup_id.h"

#include <cstdio>

namespace qv::cli {

namespace {

const char* const kConvertUsage = "quorvane-cli convert dec|hex|afs VALUE";

// Prints the three boxes as the converter window leaves them after its button for `from`; the
// box typed into keeps the text as typed.
int convert(Args args) {
    expectPositional(args, 2, kConvertUsage);
    const std::string from = args[0];
    const std::string value = engine::utf8ToCp1252(args[1]);
    tools::ConverterBoxes boxes;
    tools::ConverterStep step;
    std::string silentRefusal;
    if (from == "dec") {
        boxes.decimal = value;
        step = tools::decimalToOthers(boxes);
        silentRefusal = value.empty() ? "no decimal number given" : "the decimal number is beyond 32 bits";
    } else if (from == "hex") {
        boxes.hex = value;
        step = tools::hexToOthers(boxes);
        silentRefusal = "more than 8 hexadecimal digits";
    } else if (from == "afs") {
        boxes.afs = value;
        step = tools::afsToOthers(boxes);
        silentRefusal = "not an AFS number: agency in characters 1-2, fleet in 4-5, subfleet in 6 (AA-FFS)";
    } else {
        throw UsageError{std::string("usage: ") + kConvertUsage};
    }
    if (step.outcome == tools::ConverterStep::Refused) throw UsageError{step.message};
    if (step.outcome == tools::ConverterStep::Nothing) throw UsageError{silentRefusal};
    std::printf("decimal %s\nhex %s\nafs %s\n", engine::cp1252ToUtf8(boxes.decimal).c_str(),
                engine::cp1252ToUtf8(boxes.hex).c_str(), engine::cp1252ToUtf8(boxes.afs).c_str());
    return 0;
}

int sizecode(Args args) {
    expectPositional(args, 1, "quorvane-cli sizecode ID");
    const auto id = tools::readWholeInteger(args[0]);
    if (!id) throw UsageError{"the ID is not a whole integer: " + args[0]};
    const tools::SizeCodeReading reading = tools::readUnderSizeCodes(*id);
    for (int s = 1; s <= 12; ++s) {
        const tools::SizeCodeCell& cell = reading.cells[size_t(s - 1)];
        std::printf("%d %s %s\n", s, cell.caption.c_str(), cell.red ? "red" : "black");
    }
    std::printf("id %s\n", reading.idGreen ? "green" : "red");
    return 0;
}

const CommandRegistration registrations[] = {
    {"convert", convert,
     "convert dec|hex|afs VALUE              (decimal, hex and AFS forms of a talkgroup ID)",
     "Reads VALUE as a decimal ID, a hexadecimal ID or an AFS number (AA-FFS) and prints the lines\n"
     "\"decimal ...\", \"hex ...\" and \"afs ...\" as the converter window shows them.\n"
     "A value the converter refuses gives its message and exit 2."},
    {"sizecode", sizecode, "sizecode ID                            (the ID under Type I size codes 1 to 12)",
     "Prints one line per Type I size code 1 to 12: the code, the ID as that size code reads it and\n"
     "\"red\" or \"black\" as the helper colours it; then \"id green\" or \"id red\"."},
};

} // namespace

} // namespace qv::cli
