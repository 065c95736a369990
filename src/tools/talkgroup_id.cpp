#include "tools/talkgroup_id.h"

#include <algorithm>

namespace qv::tools {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

std::optional<int32_t> readWholeInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    // The magnitude is kept within 2^31 as it grows, so no digit count can overflow it.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base) return std::nullopt;
        value = value * base + d;
        if (value > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool onlyDecimalDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool onlyHexDigits(std::string_view text) {
    for (char c : text)
        if (hexDigit(c) < 0) return false;
    return true;
}

size_t significantHexDigits(std::string_view text) {
    const size_t first = text.find_first_not_of('0');
    return first == std::string_view::npos ? 0 : text.size() - first;
}

std::string DecimalToAfs(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const int agency = static_cast<int>((v >> 7) & 15), fleet = static_cast<int>((v >> 3) & 15);
    const int subfleet = static_cast<int>(v & 7);
    return twoDigits(agency) + "-" + twoDigits(fleet) + std::to_string(subfleet);
}

std::optional<int32_t> AfsToValue(std::string_view text) {
    auto part = [text](size_t from, size_t length) {
        return from >= text.size() ? std::string_view() : text.substr(from, length);
    };
    const auto agency = readWholeInteger(part(0, 2));
    const auto fleet = readWholeInteger(part(3, 2));
    const auto subfleet = readWholeInteger(part(5, 1));
    if (!agency || !fleet || !subfleet) return std::nullopt;
    return (*agency & 15) * 128 + (*fleet & 15) * 8 + (*subfleet & 7);
}

int32_t HexToValue(std::string_view text) {
    uint32_t v = 0;
    for (char c : text)
        v = v * 16 + static_cast<uint32_t>(std::max(hexDigit(c), 0));
    return static_cast<int32_t>(v);
}

std::string ValueToHex(int32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint32_t v = static_cast<uint32_t>(value); v != 0; v >>= 4)
        out.insert(out.begin(), digits[v & 15]);
    if (out.size() < 4) out.insert(0, 4 - out.size(), '0');
    return out;
}

const std::array<const char*, kTalkgroupConversionCount>& talkgroupConversionCaptions() {
    // The two blanks before "to" are how the list has always read.
    static const std::array<const char*, kTalkgroupConversionCount> captions = {
        "Convert AFS to Decimal",         "Convert AFS to Hexadecimal",  "Convert Decimal to AFS",
        "Convert Decimal to Hexadecimal", "Convert Hexadecimal  to AFS", "Convert Hexadecimal  to Decimal"};
    return captions;
}

std::optional<std::string> convertTalkgroup(TalkgroupConversion conversion, std::string_view talkgroup) {
    using C = TalkgroupConversion;
    std::optional<int32_t> value;
    switch (conversion) {
    case C::AfsToDecimal:
    case C::AfsToHex:
        if (!talkgroup.empty()) value = AfsToValue(talkgroup);
        break;
    case C::DecimalToAfs:
    case C::DecimalToHex:
        if (onlyDecimalDigits(talkgroup)) value = readWholeInteger(talkgroup);
        break;
    case C::HexToAfs:
    case C::HexToDecimal:
        if (onlyHexDigits(talkgroup) && significantHexDigits(talkgroup) <= 8) value = HexToValue(talkgroup);
        break;
    }
    if (!value) return std::nullopt;
    switch (conversion) {
    case C::AfsToDecimal:
    case C::HexToDecimal:
        return std::to_string(*value);
    case C::AfsToHex:
    case C::DecimalToHex:
        return ValueToHex(*value);
    case C::DecimalToAfs:
    case C::HexToAfs:
        return DecimalToAfs(*value);
    }
    return std::nullopt;
}

} // namespace qv::tools
