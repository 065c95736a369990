#include "tools/size_codes.h"

namespace qv::tools {

const std::array<SizeCode, 12>& sizeCodes() {
    static const std::array<SizeCode, 12> codes = {{{16, 4},
                                                    {64, 8},
                                                    {128, 8},
                                                    {512, 16},
                                                    {32, 4},
                                                    {32, 8},
                                                    {64, 4},
                                                    {128, 4},
                                                    {256, 4},
                                                    {256, 8},
                                                    {256, 16},
                                                    {1024, 16}}};
    return codes;
}

SizeCodeReading readUnderSizeCodes(int32_t id) {
    constexpr int64_t kBlock = 8192;
    // 64-bit throughout: the IDs near the ends of the 32-bit range must not overflow.
    const int64_t v = id;
    SizeCodeReading out;
    for (int s = 1; s <= 12; ++s) {
        const SizeCode code = sizeCodes()[size_t(s - 1)];
        const int64_t q = code.idsPerSubfleet, r = code.subfleetsPerFleet;
        int64_t base = 0;
        // A size-code-12 fleet spans two blocks, so an odd block belongs to the even one before it.
        if (s == 12) {
            const int64_t b = v / kBlock;
            if (b == 1 || b == 3 || b == 5 || b == 7) base = kBlock;
        }
        const int64_t d = v - base;
        const int64_t block = d / kBlock, rest = d % kBlock;
        const int64_t fleet = rest / (q * r);
        const int64_t subfleet = ((v % (base + kBlock)) / q) % r;
        auto padded = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
        SizeCodeCell& cell = out.cells[size_t(s - 1)];
        cell.caption = std::to_string(block) + padded(fleet) + "-" + padded(subfleet);
        cell.red = subfleet == 0;
    }
    out.idGreen = (v - 16) % 32 == 0;
    return out;
}

} // namespace qv::tools
