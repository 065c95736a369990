#include "engine/expression_values.h"
#include "engine/expression.h"

#include "engine/codepage.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qv::engine {

namespace expr {

// ---- numbers ------------------------------------------------------------------------------------

// A number as stored in an N or F field: blanks, optional sign, digits with an optional point and
// exponent, blanks. Anything else (including "*****" overflow marks) reads as 0.
double parseStoredNumber(const uint8_t* p, uint32_t n) {
    uint32_t i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    while (n > i && isBlank(p[n - 1]))
        --n;
    if (i == n) return 0;
    bool negative = false;
    if (p[i] == '-' || p[i] == '+') negative = p[i++] == '-';
    const uint32_t start = i;
    uint64_t mantissa = 0;
    int significant = 0, fraction = 0, digits = 0;
    bool point = false, slow = false;
    for (; i < n; ++i) {
        const uint8_t c = p[i];
        if (isDigit(c)) {
            ++digits;
            if (point) ++fraction;
            if (mantissa != 0 || c != '0') ++significant;
            if (significant <= 15) mantissa = mantissa * 10 + (c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digits > 0) {
            slow = true;
            break;
        } else {
            return 0;
        }
    }
    if (digits == 0) return 0;
    double value;
    if (!slow && significant <= 15 && fraction <= 22) {
        value = static_cast<double>(mantissa) / kPow10[fraction];
    } else {
        // Long or exponent forms: let the library round them correctly.
        const char* first = reinterpret_cast<const char*>(p + start);
        const char* last = reinterpret_cast<const char*>(p + n);
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return 0;
    }
    return negative ? -value : value;
}

// VAL(): the leading number of a text, ignoring whatever follows it.
double leadingNumber(Text t) {
    uint32_t i = 0;
    while (i < t.size && isBlank(t.data[i]))
        ++i;
    const uint32_t start = i;
    if (i < t.size && (t.data[i] == '-' || t.data[i] == '+')) ++i;
    bool point = false;
    for (; i < t.size; ++i) {
        if (isDigit(t.data[i])) continue;
        if (t.data[i] == '.' && !point) {
            point = true;
            continue;
        }
        break;
    }
    return parseStoredNumber(t.data + start, i - start);
}

// Decimal digits of a positive finite number: value = 0.d[0]d[1]...d[n-1] x 10^point, no leading or
// trailing zeros. Whole numbers below 2^53 are exact; others are taken to 15 significant digits, so
// that 1.005 rounds to 1.01 as a user reading the stored text expects.
struct Digits {
    char d[24];
    int n = 0;
    int point = 0;
};

Digits decimalDigits(double a) {
    Digits g;
    if (a < 9007199254740992.0 && a == std::floor(a)) {
        char tmp[24];
        int k = 0;
        for (auto u = static_cast<uint64_t>(a); u != 0; u /= 10)
            tmp[k++] = static_cast<char>('0' + u % 10);
        for (int i = 0; i < k; ++i)
            g.d[i] = tmp[k - 1 - i];
        g.n = g.point = k;
    } else {
        char buf[40];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
        // d.dddddddddddddde[+-]XX
        g.d[0] = buf[0];
        for (int i = 0; i < 14; ++i)
            g.d[1 + i] = buf[2 + i];
        g.n = 15;
        int exponent = 0;
        std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, exponent);
        g.point = exponent + 1;
    }
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
    return g;
}

// Rounds half away from zero so that `decimals` digits remain after the point.
void roundDigits(Digits& g, int decimals) {
    const int keep = g.point + decimals;
    if (keep >= g.n) return;
    if (keep < 0) {
        g.n = g.point = 0;
        return;
    }
    const bool up = g.d[keep] >= '5';
    g.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9')
            --i;
        if (i < 0) {
            g.d[0] = '1';
            g.n = 1;
            ++g.point;
        } else {
            ++g.d[i];
            g.n = i + 1;
        }
    }
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
    if (g.n == 0) g.point = 0;
}

// [-]integer[.fraction] with exactly `decimals` fraction digits; out needs 1 + 309 + 1 + decimals bytes.
int layoutDigits(const Digits& g, bool negative, int decimals, char* out) {
    char* o = out;
    if (negative && g.n > 0) *o++ = '-';
    if (g.point <= 0) *o++ = '0';
    for (int i = 0; i < g.point; ++i)
        *o++ = i < g.n ? g.d[i] : '0';
    if (decimals > 0) {
        *o++ = '.';
        for (int j = 0; j < decimals; ++j) {
            const int idx = g.point + j;
            *o++ = idx >= 0 && idx < g.n ? g.d[idx] : '0';
        }
    }
    return static_cast<int>(o - out);
}

// STR(): right aligned in `width`, rounded half away from zero. When the decimals do not fit they
// are reduced; when the whole part does not fit the result is all asterisks.
// |v| rounded to `decimals` places. Everyday magnitudes skip the 15-digit conversion: unless the
// scaled value lies next to a half, rounding it directly gives the same digits.
Digits roundedDigits(double a, int decimals) {
    if (decimals <= 9 && a < 1e9) {
        const double scaled = a * kPow10[decimals];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-6) {
            auto u = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            Digits g;
            if (u == 0) return g;
            char tmp[24];
            int k = 0;
            for (; u != 0; u /= 10)
                tmp[k++] = static_cast<char>('0' + u % 10);
            for (int i = 0; i < k; ++i)
                g.d[i] = tmp[k - 1 - i];
            g.n = k;
            g.point = k - decimals;
            while (g.n > 0 && g.d[g.n - 1] == '0')
                --g.n;
            return g;
        }
    }
    Digits g = a == 0 ? Digits{} : decimalDigits(a);
    roundDigits(g, decimals);
    return g;
}

void formatStr(double v, int width, int decimals, uint8_t* out) {
    char buf[1 + 309 + 1 + kMaxStrDecimals + 8];
    if (std::isfinite(v)) {
        const bool negative = v < 0;
        int d = std::min(decimals, std::max(width - 2, 0));
        for (;;) {
            const Digits g = roundedDigits(std::fabs(v), d);
            const int len = layoutDigits(g, negative, d, buf);
            if (len <= width) {
                std::memset(out, ' ', width - len);
                std::memcpy(out + (width - len), buf, len);
                return;
            }
            if (d == 0) break;
            d -= len - width;
            if (d < 1) d = 0;
        }
    }
    std::memset(out, '*', width);
}

// A number as plain text: up to 15 significant digits, no exponent for everyday magnitudes.
std::string plainNumber(double v) {
    if (v == 0) return "0";
    char buf[64];
    if (std::isfinite(v)) {
        const Digits g = decimalDigits(std::fabs(v));
        if (g.point <= 21 && g.point >= -6) {
            const int len = layoutDigits(g, v < 0, std::max(0, g.n - g.point), buf);
            return std::string(buf, len);
        }
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Clamps before converting: casting an out-of-range double is undefined.
long toLong(double v, long lo, long hi) {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<long>(v);
}

// ---- dates --------------------------------------------------------------------------------------

int digitsAt(const uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i])) return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A stored YYYYMMDD date; blank or invalid is the empty date.
long storedDate(const uint8_t* p) {
    const int y = digitsAt(p, 4), m = digitsAt(p + 4, 2), d = digitsAt(p + 6, 2);
    if (y < 0 || m < 0 || d < 0) return 0;
    return julianDay(y, m, d);
}

void writeDigits(uint8_t* out, int value, int n) {
    for (int i = n - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<uint8_t>('0' + value % 10);
}

// ---- text ---------------------------------------------------------------------------------------

const CaseTables& caseTables() {
    static const CaseTables tables = [] {
        CaseTables t{};
        for (int c = 0; c < 256; ++c)
            t.upper[c] = t.lower[c] = static_cast<uint8_t>(c);
        for (int c = 0; c < 256; ++c) {
            t.upper[c] = upper1252(static_cast<unsigned char>(c));
            if (t.upper[c] != c) t.lower[t.upper[c]] = static_cast<uint8_t>(c);
        }
        return t;
    }();
    return tables;
}

// SET EXACT OFF: the left side is compared over the length of the right side, so a shorter right
// side matches every left side it is a prefix of; `exact` (the == operator) compares whole texts,
// trailing blanks included.
int compareText(Text l, Text r, bool exact) {
    const uint32_t n = std::min(l.size, r.size);
    const int c = n ? std::memcmp(l.data, r.data, n) : 0;
    if (c != 0) return c;
    if (l.size < r.size) return -1;
    return exact && l.size > r.size ? 1 : 0;
}

bool containsText(Text needle, Text hay) {
    if (needle.size == 0 || needle.size > hay.size) return false;
    const std::string_view h(reinterpret_cast<const char*>(hay.data), hay.size);
    return h.find(std::string_view(reinterpret_cast<const char*>(needle.data), needle.size)) !=
           std::string_view::npos;
}

} // namespace expr

using namespace expr;

// ---- keys and dates -----------------------------------------------------------------------------

void encodeNumericKey(double value, uint8_t out[8]) {
    if (value == 0) value = 0.0; // -0 sorts with 0
    auto bits = std::bit_cast<uint64_t>(value);
    bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[i] = static_cast<uint8_t>(bits);
}

double decodeNumericKey(const uint8_t in[8]) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | in[i];
    bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
    return std::bit_cast<double>(bits);
}

bool validCalendarDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

long julianDay(int year, int month, int day) {
    return validCalendarDate(year, month, day) ? jdnOf(year, month, day) : 0;
}

void fromJulianDay(long jd, int& year, int& month, int& day) {
    if (jd < kFirstDay || jd > kLastDay) {
        year = month = day = 0;
        return;
    }
    const long a = jd + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

} // namespace qv::engine
