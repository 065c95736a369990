/*
 * Turns a field's table text into its printed form, chosen by the field's type letter.
 */
#include "ui/print/report/field_print_text.h"

#include "core/text_codec.h"
#include "engine/value_text.h"

namespace qv::print {

namespace {

std::string shortestNumber(std::string text) {
    // Zeros are cut only after a decimal point: 7.00 becomes 7, while 100 keeps its zeros.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // A bare point gets its zero: .5 becomes 0.5 and -.5 becomes -0.5.
    if (text.rfind(".", 0) == 0)
        text.insert(0, "0");
    else if (text.rfind("-.", 0) == 0)
        text.insert(1, "0");
    // Cutting -0.00 leaves -0.
    if (text == "-0") text = "0";
    return text;
}

} // namespace

QString printText(const engine::FieldDef& field, const uint8_t* record) {
    std::string text = engine::valueText(field, record);
    switch (field.type) {
    case 'L':
        return text.empty() ? QString() : text == "T" ? QStringLiteral("True") : QStringLiteral("False");
    case 'N':
    case 'F':
        return QString::fromLatin1(shortestNumber(std::move(text)));
    default:
        return core::fromTable(text);
    }
}

} // namespace qv::print
