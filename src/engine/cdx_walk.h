// One tag of an index file read a leaf at a time, in the tag's order or against it, holding no
// more than a page: the first entries of a tag of millions come at once.
#pragma once

#include "engine/file_io.h"

#include <cstdint>
#include <vector>

namespace qv::engine::cdx {

class TagWalker {
  public:
    // `backwards` walks from the last entry to the first (a descending tag's order).
    TagWalker(const PosixFile& file, uint32_t headerOffset, char keyType, bool backwards);

    unsigned keyLength() const { return keyLength_; }
    // From the first entry of the walk.
    void start();
    // From the entry after (key, recno) in the walk's direction; the entry itself need not exist.
    void seekPast(const uint8_t* key, uint32_t recno);
    // Appends the next leaf's entries in walking order; false (nothing appended) at the end.
    // Throws EngineError when a page is not one a reader can trust.
    bool next(std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos);

  private:
    uint32_t root();
    uint32_t descend(const uint8_t* key, uint32_t recno, bool edge);
    void readPage(uint32_t offset, uint8_t* page) const;

    const PosixFile& file_;
    uint32_t header_;
    unsigned keyLength_ = 0;
    uint8_t trail_;
    bool backwards_;
    uint32_t page_;          // next leaf to read
    size_t skip_ = 0;        // entries of that leaf already passed, counted in walking order
    uint64_t stepsLeft_ = 0; // leaves the walk may still read: more than the file has is a cycle
};

} // namespace qv::engine::cdx
