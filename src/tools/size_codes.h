// Motorola Type I size codes: what one Type II talkgroup ID reads as under each of the twelve.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv::tools {

struct SizeCode {
    int idsPerSubfleet;
    int subfleetsPerFleet;
};
// Size codes 1 to 12 at indexes 0 to 11; every block holds 8192 IDs.
const std::array<SizeCode, 12>& sizeCodes();

struct SizeCodeCell {
    std::string caption; // block, fleet (at least two digits), "-", subfleet (two digits)
    bool red = false;    // subfleet 0: the less likely size code
};

struct SizeCodeReading {
    std::array<SizeCodeCell, 12> cells;
    bool idGreen = false; // the ID is 16 more than a multiple of 32
};

SizeCodeReading readUnderSizeCodes(int32_t id);

} // namespace qv::tools
