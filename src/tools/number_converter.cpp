#include "tools/number_converter.h"

#include "tools/talkgroup_id.h"

namespace qv::tools {

ConverterStep decimalToOthers(ConverterBoxes& boxes) {
    if (!onlyDecimalDigits(boxes.decimal)) return {ConverterStep::Refused, kNotDecimal};
    const auto value = readWholeInteger(boxes.decimal);
    if (!value) return {};
    boxes.hex = ValueToHex(*value);
    boxes.afs = DecimalToAfs(*value);
    return {ConverterStep::Filled, {}};
}

ConverterStep hexToOthers(ConverterBoxes& boxes) {
    if (!onlyHexDigits(boxes.hex)) return {ConverterStep::Refused, kNotHexadecimal};
    if (significantHexDigits(boxes.hex) > 8) return {};
    const int32_t value = HexToValue(boxes.hex);
    boxes.decimal = std::to_string(value);
    boxes.afs = DecimalToAfs(value);
    return {ConverterStep::Filled, {}};
}

ConverterStep afsToOthers(ConverterBoxes& boxes) {
    if (boxes.afs.empty()) return {};
    const auto value = AfsToValue(boxes.afs);
    if (!value) return {};
    boxes.decimal = std::to_string(*value);
    boxes.hex = ValueToHex(*value);
    return {ConverterStep::Filled, {}};
}

} // namespace qv::tools
