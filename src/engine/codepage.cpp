#include "engine/codepage.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace qv::engine {

namespace {

// Code point of every Windows-1252 byte. Only 0x80-0x9F differ from Latin-1; the five bytes the
// code page leaves undefined keep their C1 control code point so that every byte survives a round trip.
constexpr std::array<char32_t, 256> kCp1252 = [] {
    std::array<char32_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = i;
    constexpr char32_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    for (unsigned i = 0; i < 32; ++i)
        table[0x80 + i] = high[i];
    return table;
}();

constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    for (unsigned c = 'a'; c <= 'z'; ++c)
        table[c] = static_cast<unsigned char>(c - 32);
    for (unsigned c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) table[c] = static_cast<unsigned char>(c - 32); // 0xF7 is the division sign
    table[0x9A] = 0x8A;                                               // s caron
    table[0x9C] = 0x8C;                                               // oe
    table[0x9E] = 0x8E;                                               // z caron
    table[0xFF] = 0x9F;                                               // y diaeresis
    return table;
}();

// The 1252 byte for a code point, or -1.
int cp1252ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (unsigned i = 0x80; i < 0xA0; ++i)
        if (kCp1252[i] == cp) return static_cast<int>(i);
    return -1;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length, or 0 when the bytes there are
// not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

void appendCp1252AsUtf8(std::string& out, std::string_view bytes) {
    for (char c : bytes)
        appendUtf8(out, kCp1252[static_cast<unsigned char>(c)]);
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    appendCp1252AsUtf8(out, bytes);
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) { // not UTF-8: most likely text already in 1252, keep the byte
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int mapped = cp1252ByteOf(cp);
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += len;
    }
    return out;
}

bool utf8ToCp1252Exactly(std::string_view text, std::string& out, std::string& fault) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            fault = "invalid UTF-8 at byte " + std::to_string(i + 1);
            return false;
        }
        const int mapped = cp1252ByteOf(cp);
        if (mapped < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            fault = "'" + std::string(text.substr(i, len)) + "' (" + code + ") has no Windows-1252 form";
            return false;
        }
        out += static_cast<char>(mapped);
        i += len;
    }
    return true;
}

Unstorable firstUnstorable(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) return {};
        if (cp1252ByteOf(cp) < 0) return {std::string(text.substr(i, len)), cp};
        i += len;
    }
    return {};
}

unsigned char upper1252(unsigned char c) {
    return kUpper[c];
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

} // namespace qv::engine
