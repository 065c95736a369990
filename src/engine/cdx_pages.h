// One page of a compact index file decoded into its entries, for the in-place editor (cdx_edit)
// and the walker that reads a tag a leaf at a time (cdx_walk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::engine::cdx::detail {

struct PageEntries { // keys in full, keyLength bytes each
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children; // interior pages only
    size_t size() const { return recnos.size(); }
};

// Throw EngineError naming the page when its layout is not one a reader can trust.
PageEntries decodeLeafPage(const uint8_t* page, uint32_t offset, unsigned keyLength, uint8_t trail);
PageEntries decodeInteriorPage(const uint8_t* page, uint32_t offset, unsigned keyLength);

// Orders (key, recno) pairs the way a tag's entries are ordered.
int compareEntries(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, unsigned length);
// Where (key, recno) stands, or would stand, among a page's ordered entries.
size_t positionOf(const std::vector<uint8_t>& keys, const std::vector<uint32_t>& recnos, const uint8_t* key,
                  uint32_t recno, unsigned length);

} // namespace qv::engine::cdx::detail
