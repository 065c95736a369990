// Windows-1252 <-> UTF-8, for the boundary where table bytes meet the user's text.
#pragma once

#include <string>
#include <string_view>

namespace qv::engine {

// Every byte maps to one character (the five undefined 1252 bytes map to U+0081 etc. as C1 controls).
std::string cp1252ToUtf8(std::string_view bytes);
void appendCp1252AsUtf8(std::string& out, std::string_view bytes);

// Characters without a 1252 form become '?'; invalid UTF-8 bytes are taken as 1252 bytes as they are.
std::string utf8ToCp1252(std::string_view text);

// The same conversion that refuses instead of guessing: false, with `fault` saying what and where,
// for invalid UTF-8 and for characters without a 1252 form.
bool utf8ToCp1252Exactly(std::string_view text, std::string& out, std::string& fault);

// The first character of `text` (UTF-8) that Windows-1252 has no byte for, as it stands in `text`,
// with its code point; an empty character when every one has a byte (or the text is not UTF-8).
struct Unstorable {
    std::string character;
    char32_t codePoint = 0;
};
Unstorable firstUnstorable(std::string_view text);

// xBase UPPER over 1252: a-z and the accented lower-case letters.
unsigned char upper1252(unsigned char c);

// ASCII a-z upper-cased, other bytes kept: field and tag names, function names, pictures.
std::string upperAscii(std::string_view s);

} // namespace qv::engine
