// Talkgroup ID forms (decimal, hexadecimal, AFS) and the conversions between them, shared by the
// converter window, the mass change and the exports. Plain C++ on text and 32-bit integers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::tools {

// The whole-integer reading: leading blanks, an optional sign, then decimal digits or hexadecimal
// digits after "$", "x", "X", "0x" or "0X"; nothing after the digits; within a signed 32-bit integer.
std::optional<int32_t> readWholeInteger(std::string_view text);

// Character checks of the converter and the mass change; an empty text passes both.
bool onlyDecimalDigits(std::string_view text);
bool onlyHexDigits(std::string_view text);
// Hexadecimal digits that matter (leading zeros left out); above 8 the value exceeds 32 bits.
size_t significantHexDigits(std::string_view text);

// Agency (bits 10-7), fleet (6-3) and subfleet (2-0) of the value as "AA-FFS"; higher bits dropped.
std::string DecimalToAfs(int32_t value);
// Characters 1-2 agency, 4-5 fleet, 6 subfleet, each a whole integer; none when one does not read.
std::optional<int32_t> AfsToValue(std::string_view text);
// Digits weigh powers of 16 from the right, either case; wraps at 32 bits (ffffffff is -1); "" is 0.
int32_t HexToValue(std::string_view text);
// Upper-case digits, at least four, zero-filled; a negative value prints its 32-bit two's complement.
std::string ValueToHex(int32_t value);

// The talkgroup conversions of the mass change, in the order of its choice list.
enum class TalkgroupConversion { AfsToDecimal, AfsToHex, DecimalToAfs, DecimalToHex, HexToAfs, HexToDecimal };
inline constexpr int kTalkgroupConversionCount = 6;
const std::array<const char*, kTalkgroupConversionCount>& talkgroupConversionCaptions();

// The new talkgroup text, or none when the current one fails the conversion's check (it then stays).
// Hexadecimal texts of more than 8 significant digits fail: they are no 32-bit ID.
std::optional<std::string> convertTalkgroup(TalkgroupConversion conversion, std::string_view talkgroup);

} // namespace qv::tools
