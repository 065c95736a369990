// Values as the expression evaluator sees them: numbers and dates as records store them, STR and
// plain number text, and Windows-1252 text comparison. Used by the expression nodes and parser.
#pragma once

#include <cstdint>
#include <string>

namespace qv::engine::expr {

// Bytes of a character value; nodes hand these out without copying.
struct Text {
    const uint8_t* data;
    uint32_t size;
};

// A character field's bytes in a record, as stored (`table` null) or through a case table.
struct FieldBytes {
    uint32_t offset = 0, width = 0;
    const uint8_t* table = nullptr;
    bool operator==(const FieldBytes&) const = default;
};

inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr uint32_t kMaxTextWidth = 65535; // keyLength() is 16 bits
inline constexpr int kMaxStrWidth = 255;
inline constexpr int kMaxStrDecimals = 255;

inline bool isBlank(uint8_t c) {
    return c == ' ' || c == 0;
}
inline bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
inline bool isSpaceLike(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0;
}

// ---- numbers

// A number as stored in an N or F field: blanks, optional sign, digits with an optional point and
// exponent, blanks. Anything else (including "*****" overflow marks) reads as 0.
double parseStoredNumber(const uint8_t* p, uint32_t n);
// VAL(): the leading number of a text, ignoring whatever follows it.
double leadingNumber(Text t);
// STR(): right aligned in `width`, rounded half away from zero. When the decimals do not fit they
// are reduced; when the whole part does not fit the result is all asterisks.
void formatStr(double v, int width, int decimals, uint8_t* out);
// A number as plain text: up to 15 significant digits, no exponent for everyday magnitudes.
std::string plainNumber(double v);
// Clamps before converting: casting an out-of-range double is undefined.
long toLong(double v, long lo, long hi);

// ---- dates

constexpr long jdnOf(int y, int m, int d) {
    const long a = (14 - m) / 12;
    const long yy = y + 4800 - a;
    const long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

inline constexpr long kFirstDay = jdnOf(1, 1, 1);
inline constexpr long kLastDay = jdnOf(9999, 12, 31);
static_assert(jdnOf(2000, 1, 1) == 2451545);

// A stored YYYYMMDD date; blank or invalid is the empty date.
long storedDate(const uint8_t* p);
void writeDigits(uint8_t* out, int value, int n);

// ---- text

struct CaseTables {
    uint8_t upper[256];
    uint8_t lower[256];
};
const CaseTables& caseTables();

// SET EXACT OFF: the left side is compared over the length of the right side, so a shorter right
// side matches every left side it is a prefix of; `exact` (the == operator) compares whole texts,
// trailing blanks included.
int compareText(Text l, Text r, bool exact);
bool containsText(Text needle, Text hay);

} // namespace qv::engine::expr
