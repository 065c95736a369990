#include "engine/cdx_pages.h"

#include "engine/cdx_layout.h"

#include <cstring>

namespace qv::engine::cdx::detail {

PageEntries decodeLeafPage(const uint8_t* p, uint32_t offset, unsigned L, uint8_t trail) {
    const uint32_t count = get16(p + 2), recMask = get32(p + 14);
    const unsigned dupMask = p[18], trlMask = p[19], recBits = p[20], dupBits = p[21], trlBits = p[22],
                   bytes = p[23];
    auto bad = [&](const char* what) {
        fail(std::string(what) + " in leaf page at offset " + std::to_string(offset));
    };
    if (bytes == 0 || bytes > 8 || recBits > 32 || dupBits > 8 || trlBits > 8 ||
        recBits + dupBits + trlBits > bytes * 8 || recMask != mask64(recBits) || dupMask != mask64(dupBits) ||
        trlMask != mask64(trlBits))
        bad("bad entry layout");
    if (uint64_t(count) * bytes > kLeafPool) bad("bad key count");
    PageEntries n;
    n.keys.resize(size_t(count) * L);
    n.recnos.resize(count);
    const uint8_t* entry = p + 24;
    const uint8_t* entriesEnd = entry + size_t(count) * bytes;
    const uint8_t* keyEnd = p + kPageSize;
    for (uint32_t j = 0; j < count; ++j, entry += bytes) {
        uint64_t v = 0;
        for (unsigned b = 0; b < bytes; ++b)
            v |= uint64_t(entry[b]) << (8 * b);
        const unsigned dup = static_cast<unsigned>((v >> recBits) & dupMask);
        const unsigned trl = static_cast<unsigned>((v >> (recBits + dupBits)) & trlMask);
        if ((j == 0 && dup) || dup + trl > L) bad("bad duplicate/trailing counts");
        const unsigned k = L - dup - trl;
        if (keyEnd - entriesEnd < std::ptrdiff_t(k)) bad("key bytes overlapping the entries");
        keyEnd -= k;
        uint8_t* dst = n.keys.data() + size_t(j) * L;
        if (dup) std::memcpy(dst, dst - L, dup);
        std::memcpy(dst + dup, keyEnd, k);
        std::memset(dst + dup + k, trail, trl);
        n.recnos[j] = static_cast<uint32_t>(v & recMask);
    }
    return n;
}

PageEntries decodeInteriorPage(const uint8_t* p, uint32_t offset, unsigned L) {
    const uint32_t count = get16(p + 2);
    if (count == 0 || count * (L + 8) > kInteriorPool)
        fail("bad key count in interior page at offset " + std::to_string(offset));
    PageEntries n;
    n.keys.resize(size_t(count) * L);
    n.recnos.resize(count);
    n.children.resize(count);
    for (uint32_t j = 0; j < count; ++j) {
        const uint8_t* e = p + 12 + size_t(j) * (L + 8);
        std::memcpy(n.keys.data() + size_t(j) * L, e, L);
        n.recnos[j] = get32be(e + L);
        n.children[j] = get32be(e + L + 4);
    }
    return n;
}

int compareEntries(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, unsigned length) {
    const int c = std::memcmp(a, b, length);
    if (c != 0) return c;
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

size_t positionOf(const std::vector<uint8_t>& keys, const std::vector<uint32_t>& recnos, const uint8_t* key,
                  uint32_t recno, unsigned length) {
    size_t at = 0;
    while (at < recnos.size() &&
           compareEntries(keys.data() + at * length, recnos[at], key, recno, length) < 0)
        ++at;
    return at;
}

} // namespace qv::engine::cdx::detail
