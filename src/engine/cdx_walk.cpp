#include "engine/cdx_walk.h"

#include "engine/cdx_layout.h"
#include "engine/cdx_pages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::engine::cdx {

using namespace detail;

namespace {
constexpr unsigned kMaxDepth = 64;
}

TagWalker::TagWalker(const PosixFile& file, uint32_t headerOffset, char keyType, bool backwards)
    : file_(file), header_(headerOffset), trail_(keyType == 'C' ? ' ' : 0), backwards_(backwards),
      page_(kNoPage) {}

void TagWalker::readPage(uint32_t offset, uint8_t* page) const {
    if (offset == kNoPage || offset % kPageSize != 0)
        fail("bad page pointer (offset " + std::to_string(offset) + ")");
    file_.readAt(offset, page, kPageSize);
}

uint32_t TagWalker::root() {
    uint8_t h[16];
    if (header_ % kPageSize != 0) fail("bad tag header offset " + std::to_string(header_));
    file_.readAt(header_, h, sizeof h);
    keyLength_ = get16(h + 12);
    if (keyLength_ == 0 || keyLength_ > kMaxKeyLength || !(h[14] & kOptCompact))
        fail("tag header at offset " + std::to_string(header_) + " is not a compact tag");
    return get32(h);
}

// The leaf where (key, recno) belongs, or with `edge` the first (last, backwards) leaf.
uint32_t TagWalker::descend(const uint8_t* key, uint32_t recno, bool edge) {
    uint32_t node = root();
    std::array<uint8_t, kPageSize> page{};
    for (unsigned depth = 0; depth < kMaxDepth; ++depth) {
        readPage(node, page.data());
        const uint32_t attr = get16(page.data());
        if (attr > 3) fail("bad page type at offset " + std::to_string(node));
        if (attr & kAttrLeaf) return node;
        const PageEntries n = decodeInteriorPage(page.data(), node, keyLength_);
        size_t i = 0;
        if (edge && backwards_) {
            i = n.size() - 1;
        } else if (!edge) {
            while (i + 1 < n.size() &&
                   compareEntries(n.keys.data() + i * keyLength_, n.recnos[i], key, recno, keyLength_) < 0)
                ++i;
        }
        node = n.children[i];
    }
    fail("index tree too deep");
}

void TagWalker::start() {
    page_ = descend(nullptr, 0, true);
    skip_ = 0;
    stepsLeft_ = file_.size() / kPageSize + 1;
}

void TagWalker::seekPast(const uint8_t* key, uint32_t recno) {
    page_ = descend(key, recno, false);
    std::array<uint8_t, kPageSize> page{};
    readPage(page_, page.data());
    const PageEntries n = decodeLeafPage(page.data(), page_, keyLength_, trail_);
    const size_t at = positionOf(n.keys, n.recnos, key, recno, keyLength_); // first entry >= (key, recno)
    if (!backwards_) {
        const bool exact = at < n.size() && compareEntries(n.keys.data() + at * keyLength_, n.recnos[at], key,
                                                           recno, keyLength_) == 0;
        skip_ = at + (exact ? 1 : 0);
    } else {
        skip_ = n.size() - at; // entries [at, size) are not before it
    }
    stepsLeft_ = file_.size() / kPageSize + 1;
}

bool TagWalker::next(std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos) {
    std::array<uint8_t, kPageSize> page{};
    while (page_ != kNoPage) {
        if (stepsLeft_-- == 0) fail("cyclic page link at offset " + std::to_string(page_));
        readPage(page_, page.data());
        if (!(get16(page.data()) & kAttrLeaf)) fail("bad page type at offset " + std::to_string(page_));
        const PageEntries n = decodeLeafPage(page.data(), page_, keyLength_, trail_);
        const size_t skip = std::min(skip_, n.size());
        page_ = get32(page.data() + (backwards_ ? 4 : 8));
        skip_ = 0;
        if (skip == n.size()) continue;
        const unsigned L = keyLength_;
        for (size_t k = skip; k < n.size(); ++k) {
            const size_t i = backwards_ ? n.size() - 1 - k : k;
            keys.insert(keys.end(), n.keys.begin() + long(i * L), n.keys.begin() + long((i + 1) * L));
            recnos.push_back(n.recnos[i]);
        }
        return true;
    }
    return false;
}

} // namespace qv::engine::cdx
