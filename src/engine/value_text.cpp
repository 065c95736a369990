/*
 * Converts between the raw bytes of a table record and text, numbers, logicals and dates, with the
 * field's type letter choosing the encoding. Reading centres on appendValueText: valueText wraps
 * it, and valueFloat and valueBool fall back on that text where they have no direct decoding.
 * Readers take the start of the record and add the field's offset, while the setters take a
 * pointer to the field itself. Unreadable content reads as empty, zero or false, but a value that
 * cannot be stored makes a setter throw EngineError before it changes a byte.
 */
#include "engine/value_text.h"

#include "engine/bytes.h"
#include "engine/expression.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::engine {

namespace {

// Strips blanks and NULs from both ends without copying, so the view lasts only as long as the
// record bytes it points into.
std::string_view trimmed(const uint8_t* p, size_t width) {
    std::string_view s(reinterpret_cast<const char*>(p), width);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// Length without trailing blanks and NULs. Character fields are mostly padding, so whole words
// of blanks are skipped first.
size_t paddedLength(const uint8_t* p, size_t width) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    size_t n = width;
    // Works back from the end: "ABC" in a field of 20 goes 20, 12, 4 by words, then the byte loop
    // ends at 3. A word holding a NUL stops this loop and is left to the bytes. The memcpy is
    // needed because a field may start at an unaligned address.
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != kBlanks) break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// For text handed in by callers, so tabs count as blanks here and NULs do not, the reverse of
// trimmed.
std::string_view trimText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

int32_t le32s(const uint8_t* p) {
    return static_cast<int32_t>(get32(p));
}
int64_t le64s(const uint8_t* p) {
    return static_cast<int64_t>(get64(p));
}
double le64d(const uint8_t* p) {
    return std::bit_cast<double>(get64(p));
}

// Succeeds only if the whole text is one finite number: "12abc" leaves a tail and "1e999"
// overflows to infinity, so both fail. The copy supplies the terminating NUL that strtod needs and
// a view lacks. On failure out may already be overwritten, so callers must test the result first.
bool parseNumber(std::string_view s, double& out) {
    s = trimText(s);
    if (s.empty()) return false;
    std::string buf(s);
    char* end = nullptr;
    out = std::strtod(buf.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::string format(const char* fmt, auto... args) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, fmt, args...);
    // snprintf returns the length the full text would have had, so it is capped at the 63
    // characters the buffer can hold; an encoding error gives an empty string.
    return std::string(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
}

// Never returns, which lets callers use the checked value on the next line without an else.
[[noreturn]] void refuse(const FieldDef& f, std::string_view text, const char* why) {
    throw EngineError("'" + std::string(text) + "' " + why + " for field " + f.name);
}

} // namespace

// Accepts an optional sign, digits and at most one dot, with no exponent. An all-blank field is
// valid, being an empty number, but "-." is not, since at least one digit is required.
bool numericTextValid(const uint8_t* p, size_t width) {
    std::string_view s = trimmed(p, width);
    if (s.empty()) return true;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') ++i;
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

bool dateTextValid(const uint8_t* p) {
    bool blank = true, zero = true;
    for (int i = 0; i < 8; ++i) {
        if (p[i] != ' ' && p[i] != 0) blank = false;
        if (p[i] != '0') zero = false;
    }
    // An empty date, stored as blanks, NULs or all zeros, passes as valid. A true result therefore
    // does not promise that there is a date to read; valueDate sorts that out.
    if (blank || zero) return true;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v[i] = p[i] - '0';
    }
    return validCalendarDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

bool valueDate(const FieldDef& f, const uint8_t* rec, int& y, int& m, int& d) {
    y = m = d = 0;
    const uint8_t* p = rec + f.offset;
    if (f.type == 'T' && f.width == 8) {
        // The first four bytes are a Julian day number; zero or less means no date.
        long jd = le32s(p);
        if (jd <= 0) return false;
        fromJulianDay(jd, y, m, d);
        return true;
    }
    if (f.type != 'D' || f.width < 8 || !dateTextValid(p)) return false;
    // Drops the empty dates that dateTextValid lets through. Testing the first digit is enough for
    // them, and it also makes years below 1000 read as no date.
    if (p[0] == ' ' || p[0] == 0 || p[0] == '0') return false;
    y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    m = (p[4] - '0') * 10 + (p[5] - '0');
    d = (p[6] - '0') * 10 + (p[7] - '0');
    return true;
}

// Leading blanks are kept and the field type is not looked at.
std::string rawCharacter(const FieldDef& f, const uint8_t* rec) {
    return std::string(reinterpret_cast<const char*>(rec + f.offset), paddedLength(rec + f.offset, f.width));
}

// Appends rather than returns, so a caller can build on text it already has, as delimitedText does
// after its opening quote. Content that fails its type's check adds nothing.
void appendValueText(std::string& out, const FieldDef& f, const uint8_t* rec) {
    const uint8_t* p = rec + f.offset;
    auto append = [&out](std::string_view s) { out.append(s.data(), s.size()); };
    switch (f.type) {
    case 'C':
        return append(std::string_view(reinterpret_cast<const char*>(p), paddedLength(p, f.width)));
    case 'N':
    case 'F':
        if (numericTextValid(p, f.width)) append(trimmed(p, f.width));
        return;
    case 'L':
        switch (*p) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return append("T");
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return append("F");
        // Any other byte, a blank included, is a logical not yet set and gives empty text, not
        // "F".
        default:
            return;
        }
    case 'D': {
        int y, m, d;
        if (!valueDate(f, rec, y, m, d)) return;
        // MM/DD/YYYY: valueDate has checked that the stored YYYYMMDD digits form this date.
        const char text[10] = {char(p[4]), char(p[5]), '/',        char(p[6]), char(p[7]),
                               '/',        char(p[0]), char(p[1]), char(p[2]), char(p[3])};
        return append(std::string_view(text, sizeof text));
    }
    case 'I':
    case '+':
        return append(f.width == 4 ? std::to_string(le32s(p)) : std::string(trimmed(p, f.width)));
    case 'B':
    case 'O':
        if (f.width != 8) return;
        // With no decimals declared, 15 significant digits are printed, which shows 0.1 as "0.1"
        // and not the binary rounding error behind it.
        return append(f.decimals ? format("%.*f", int(f.decimals), le64d(p)) : format("%.15g", le64d(p)));
    case 'Y':
        // The stored integer counts ten-thousandths: 123456 gives "12.3456".
        if (f.width == 8) append(format("%.4f", double(le64s(p)) / 10000.0));
        return;
    case 'T':
    case '@': {
        if (f.width != 8) return append(trimmed(p, f.width));
        int y, m, d;
        if (!valueDate(f, rec, y, m, d)) return;
        // The second four bytes are milliseconds since midnight: 45296000 becomes 45296 seconds,
        // shown as 12:34:56. Fractions of a second are cut off, not rounded.
        long ms = le32s(p + 4);
        long secs = ms / 1000;
        return append(
            format("%02d/%02d/%04d %02ld:%02ld:%02ld", m, d, y, secs / 3600, (secs / 60) % 60, secs % 60));
    }
    case 'M':
    case 'G':
    case 'P':
        if (f.width == 4) {
            // Only the block number is given, not the memo's content; zero gives empty text.
            int32_t block = le32s(p);
            if (block) append(std::to_string(block));
            return;
        }
        return append(trimmed(p, f.width));
    case '0':
        return;
    default:
        return append(trimmed(p, f.width));
    }
}

std::string valueText(const FieldDef& f, const uint8_t* rec) {
    std::string out;
    appendValueText(out, f, rec);
    return out;
}

// Binary types are decoded directly, avoiding the digits lost in text. The rest go through
// valueText, so a blank number, or a date whose slashes stop the parse, comes out as 0.
double valueFloat(const FieldDef& f, const uint8_t* rec) {
    const uint8_t* p = rec + f.offset;
    switch (f.type) {
    case 'I':
    case '+':
        return f.width == 4 ? le32s(p) : 0;
    case 'B':
    case 'O':
        return f.width == 8 ? le64d(p) : 0;
    case 'Y':
        return f.width == 8 ? double(le64s(p)) / 10000.0 : 0;
    case 'L':
        return valueBool(f, rec) ? 1 : 0;
    default: {
        double v = 0;
        return parseNumber(valueText(f, rec), v) ? v : 0;
    }
    }
}

long long valueInteger(const FieldDef& f, const uint8_t* rec) {
    if ((f.type == 'I' || f.type == '+') && f.width == 4) return le32s(rec + f.offset);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(valueFloat(f, rec));
}

bool valueBool(const FieldDef& f, const uint8_t* rec) {
    const uint8_t c = rec[f.offset];
    // Type L has to be settled here, because valueFloat calls back into this function for it and
    // falling through would recurse without end.
    if (f.type == 'L') return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    if (f.type == 'C') {
        std::string t = valueText(f, rec);
        return t == "T" || t == "t" || t == "Y" || t == "y" || t == "True" || t == "1";
    }
    return valueFloat(f, rec) != 0;
}

void setValueNumber(const FieldDef& f, uint8_t* p, double v) {
    if (!std::isfinite(v)) refuse(f, "inf", "is not a number");
    switch (f.type) {
    case 'N':
    case 'F': {
        // Rounds before printing so that halves go away from zero: 0.125 with 2 decimals becomes
        // 12.5, 13, then 0.13, where printf alone may give 0.12.
        double rounded = std::round(v * std::pow(10.0, f.decimals)) / std::pow(10.0, f.decimals);
        if (rounded == 0) rounded = 0; // no "-0.00"
        // Right-aligns in the field. The width is only a minimum to printf, so too large a number
        // comes out longer and is caught below: with width 5 and 2 decimals, 12.5 fits as "12.50"
        // but 1234.5 needs seven characters.
        std::string s = format("%*.*f", int(f.width), int(f.decimals), rounded);
        if (s.size() > f.width) refuse(f, format("%.*f", int(f.decimals), rounded), "does not fit");
        std::memcpy(p, s.data(), f.width);
        return;
    }
    case 'I':
    case '+':
        // The range is tested on the double, before the narrowing cast; since both limits are
        // whole numbers, rounding cannot carry an accepted value past them.
        if (f.width != 4 || v < -2147483648.0 || v > 2147483647.0) refuse(f, format("%g", v), "does not fit");
        put32(p, static_cast<uint32_t>(static_cast<int32_t>(std::llround(v))));
        return;
    case 'B':
    case 'O': {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        put64(p, bits);
        return;
    }
    case 'Y':
        put64(p, static_cast<uint64_t>(std::llround(v * 10000.0)));
        return;
    case 'L':
        *p = v != 0 ? 'T' : 'F';
        return;
    case 'C': {
        std::string s = format("%.15g", v);
        if (s.size() > f.width) refuse(f, s, "does not fit");
        std::memset(p, ' ', f.width);
        std::memcpy(p, s.data(), s.size());
        return;
    }
    default:
        refuse(f, format("%g", v), "cannot be stored");
    }
}

void setValueDate(const FieldDef& f, uint8_t* p, int y, int m, int d) {
    if (f.type != 'D') refuse(f, "date", "cannot be stored");
    // Three zeros mean "no date" and blank the field, so this must come before the calendar check.
    if (y == 0 && m == 0 && d == 0) {
        std::memset(p, ' ', 8);
        return;
    }
    if (!validCalendarDate(y, m, d)) refuse(f, format("%02d/%02d/%04d", m, d, y), "is not a valid date");
    std::string s = format("%04d%02d%02d", y, m, d);
    std::memcpy(p, s.data(), 8);
}

void setValueText(const FieldDef& f, uint8_t* p, std::string_view text) {
    switch (f.type) {
    case 'C': {
        // Text too long for the field is cut without an error, unlike numbers, which are refused.
        size_t n = std::min<size_t>(text.size(), f.width);
        std::memcpy(p, text.data(), n);
        std::memset(p + n, ' ', f.width - n);
        return;
    }
    case 'L': {
        std::string_view t = trimText(text);
        if (t.empty())
            *p = ' ';
        else if (t == "T" || t == "t" || t == "Y" || t == "y" || t == "True" || t == "TRUE" || t == "true" ||
                 t == ".T." || t == "1")
            *p = 'T';
        else if (t == "F" || t == "f" || t == "N" || t == "n" || t == "False" || t == "FALSE" ||
                 t == "false" || t == ".F." || t == "0")
            *p = 'F';
        else
            refuse(f, text, "is not a logical value");
        return;
    }
    case 'D': {
        std::string_view t = trimText(text);
        if (t.empty()) {
            std::memset(p, ' ', 8);
            return;
        }
        int y = 0, m = 0, d = 0;
        bool ok = false;
        // Eight bare digits are taken as YYYYMMDD; anything else must be month/day/year.
        if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string_view::npos) {
            y = std::atoi(std::string(t.substr(0, 4)).c_str());
            m = std::atoi(std::string(t.substr(4, 2)).c_str());
            d = std::atoi(std::string(t.substr(6, 2)).c_str());
            ok = true;
        } else {
            char tail = 0;
            // The trailing %c is there to catch leftovers: "3/5/2024" converts three items,
            // "3/5/2024x" four, and is refused. The year is taken as typed, with no century added.
            ok = std::sscanf(std::string(t).c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) == 3;
        }
        // Checked here as well as in setValueDate so that the error quotes the text as it was
        // given.
        if (!ok || !validCalendarDate(y, m, d)) refuse(f, text, "is not a valid date");
        setValueDate(f, p, y, m, d);
        return;
    }
    case 'N':
    case 'F':
    case 'I':
    case '+':
    case 'B':
    case 'O':
    case 'Y': {
        // Blank text empties the field. Numbers kept as text can hold blanks, but the binary types
        // have no empty state here and become zero bytes.
        if (trimText(text).empty()) {
            if (f.type == 'N' || f.type == 'F')
                std::memset(p, ' ', f.width);
            else
                std::memset(p, 0, f.width);
            return;
        }
        double v = 0;
        if (!parseNumber(text, v)) refuse(f, text, "is not a number");
        // The number is stored in the field's own form, not as typed: "1e3" in an N field of width
        // 6 without decimals becomes "  1000".
        setValueNumber(f, p, v);
        return;
    }
    default:
        refuse(f, text, "cannot be stored in a field of this type");
    }
}

// Only character values are quoted. Dates are written as YYYYMMDD instead of the slashed form
// valueText gives.
std::string delimitedText(const FieldDef& f, const uint8_t* rec) {
    switch (f.type) {
    case 'C': {
        std::string quoted(1, '"');
        appendValueText(quoted, f, rec);
        quoted.push_back('"');
        return quoted;
    }
    case 'D': {
        int y, m, d;
        return valueDate(f, rec, y, m, d) ? format("%04d%02d%02d", y, m, d) : std::string();
    }
    case 'L':
        // Going through valueBool makes an unset logical "F" here, while valueText leaves it
        // empty.
        return valueBool(f, rec) ? "T" : "F";
    default:
        return valueText(f, rec);
    }
}

} // namespace qv::engine
