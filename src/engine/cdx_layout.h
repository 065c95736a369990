// Page layout of FoxPro compact index files, shared by the whole-file writer and reader (cdx.cpp)
// and the in-place editor (cdx_edit.cpp).
#pragma once

#include "engine/bytes.h"
#include "engine/field.h"

#include <cstdint>
#include <string>

namespace qv::engine::cdx::detail {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kLeafPool = 488;     // bytes after the 24-byte leaf page header
constexpr uint32_t kInteriorPool = 500; // bytes after the 12-byte interior page header
constexpr uint32_t kMaxKeyLength = 240;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;
constexpr uint16_t kDirKeyLength = 10;
constexpr size_t kExprPool = 512;

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptStructure = 0x80;

constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

inline uint64_t mask64(unsigned bits) {
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

[[noreturn]] inline void fail(const std::string& what) {
    throw EngineError("CDX index: " + what);
}

// Bits that hold a count 0..keyLength (as FoxPro and Harbour size the duplicate and trailing counts).
inline unsigned countBits(unsigned keyLength) {
    unsigned bits = 0;
    for (; keyLength; keyLength >>= 1)
        ++bits;
    return bits;
}

// Bit layout of one leaf entry: recBits + dupBits + trlBits == 8 * bytes, as every reader assumes.
struct EntryLayout {
    unsigned bytes, recBits, dupBits, trlBits;
};

inline EntryLayout layoutFor(unsigned bytes, unsigned cbits) {
    EntryLayout l{bytes, bytes * 8 - 2 * cbits, cbits, cbits};
    if (l.recBits > 32) { // only for huge record numbers with tiny keys: widen the counts instead
        unsigned extra = l.recBits - 32;
        l.recBits = 32;
        l.dupBits += extra / 2;
        l.trlBits += extra - extra / 2;
    }
    return l;
}

// Smallest entry size (at least 3 bytes, as FoxPro writes) whose record number field holds maxRecno.
inline unsigned entryBytesFor(uint32_t maxRecno, unsigned cbits) {
    unsigned bytes = 3;
    while (bytes * 8 - 2 * cbits < 32 && uint64_t(maxRecno) > mask64(bytes * 8 - 2 * cbits))
        ++bytes;
    return bytes;
}

inline void putPageHeader(uint8_t* p, uint16_t attr, uint32_t keys, uint32_t left, uint32_t right) {
    put16(p, attr);
    put16(p + 2, keys);
    put32(p + 4, left);
    put32(p + 8, right);
}

} // namespace qv::engine::cdx::detail
