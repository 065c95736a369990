/*
 * Edits one tag of a compact index file at a time, keeping its tree of pages in order. Each public
 * tag operation reads the tag's header afresh, descends from the root to the leaf where the key
 * and record number belong, and decodes that leaf. An insertion or removal then rewrites the leaf
 * and passes changes up the recorded path, only as far as a parent's entry for its child has to
 * change. Pages are read through a cache, and all writes go through one journaling method, so
 * rollback can restore the old bytes after a failure.
 */
#include "engine/cdx_edit.h"

#include "engine/cdx_layout.h"
#include "engine/cdx_pages.h"

#include <algorithm>
#include <cstring>

namespace qv::engine::cdx {

using namespace detail;

namespace {

constexpr size_t kMaxDepth = 64;

// Per entry of a leaf's list: trailing pad bytes and bytes shared with the entry before it.
struct Counts {
    std::vector<uint8_t> trl, dup;
};

// Each key is compared only with the one before it, so the list must already be sorted. With
// 4-byte keys padded by blanks, "AB  " after "AA  " has 2 trailing pads and 1 shared byte, which
// leaves 1 byte to store.
Counts countsOf(const std::vector<uint8_t>& keys, size_t n, unsigned L, uint8_t trail) {
    Counts c;
    c.trl.resize(n);
    c.dup.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* k = keys.data() + i * L;
        unsigned t = 0;
        // A key made wholly of pad bytes counts all L of them and stores no key bytes.
        while (t < L && k[L - 1 - t] == trail)
            ++t;
        c.trl[i] = static_cast<uint8_t>(t);
        if (i == 0) continue;
        // Never share trailing bytes of either key, as the whole-file writer does.
        const uint8_t* prev = k - L;
        // This limit keeps shared plus trailing bytes within L, so the stored length L - dup - trl
        // cannot go below zero. For "AB  " after "ABCD" the limit is 4 - 2 = 2: both letters are
        // shared and nothing is stored.
        const unsigned limit = L - std::max<unsigned>(t, c.trl[i - 1]);
        unsigned d = 0;
        while (d < limit && k[d] == prev[d])
            ++d;
        c.dup[i] = static_cast<uint8_t>(d);
    }
    return c;
}

// Bytes entries [first, first + count) need in a leaf page, and their entry size.
uint32_t leafBytes(const std::vector<uint32_t>& recnos, const Counts& c, size_t first, size_t count,
                   unsigned L, unsigned& entryBytes) {
    uint32_t maxRecno = 0, keyBytes = 0;
    for (size_t i = first; i < first + count; ++i) {
        maxRecno = std::max(maxRecno, recnos[i]);
        // The first entry of a page has no predecessor there to share with, so its shared count is
        // ignored. The same entry can therefore cost more when a split puts it first.
        keyBytes += L - (i == first ? 0 : c.dup[i]) - c.trl[i];
    }
    // The entry size follows the largest record number in the range, so one more entry can widen
    // all the others. That is why the need is worked out for a whole range and not summed entry by
    // entry.
    entryBytes = entryBytesFor(maxRecno, countBits(L));
    return static_cast<uint32_t>(count) * entryBytes + keyBytes;
}

} // namespace

IndexEditor::IndexEditor(PosixFile& file) : file_(file) {
    originalSize_ = file_.size();
    // Rounds up to a page boundary, where the first new page will go: with 512-byte pages, a file
    // of 1000 bytes gives 1024.
    end_ = (originalSize_ + kPageSize - 1) / kPageSize * kPageSize;
}

// Saves the old bytes before overwriting them. Bytes past the original size need no copy, because
// rollback cuts the file back to that size. The page cache is not updated here; putPage does that
// for pages.
void IndexEditor::write(uint64_t offset, const uint8_t* bytes, size_t length) {
    if (offset < originalSize_ && journaled_.emplace(offset, length).second) {
        // A range that crosses the original end is saved only up to it: 512 bytes at offset 512 of
        // a 1000-byte file save 488.
        std::vector<uint8_t> before(static_cast<size_t>(std::min<uint64_t>(length, originalSize_ - offset)));
        file_.readAt(offset, before.data(), before.size());
        journal_.emplace_back(offset, std::move(before));
    }
    try {
        file_.writeAt(offset, bytes, length);
    } catch (...) {
        // Only a failed write sets this flag; a failed read or a call to fail() leaves it alone.
        writeFailed_ = true;
        throw;
    }
}

void IndexEditor::rollback() noexcept {
    // Newest first, because ranges of different lengths may overlap. A later copy can hold bytes
    // already changed by an earlier write, so the oldest copy must be put back last.
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        try {
            file_.writeAt(it->first, it->second.data(), it->second.size());
        } catch (...) {
        }
    }
    journal_.clear();
    journaled_.clear();
    try {
        if (file_.size() > originalSize_) file_.truncate(originalSize_);
    } catch (...) {
    }
    // The cached pages hold the undone edits, so they are dropped, and new pages are again handed
    // out from the original end.
    pages_.clear();
    end_ = (originalSize_ + kPageSize - 1) / kPageSize * kPageSize;
}

// The reference points into the map, so it stays valid while other pages are added, but putPage on
// the same offset changes what it shows and rollback ends it. Callers copy the header fields they
// need before writing.
const IndexEditor::Page& IndexEditor::page(uint32_t offset) {
    auto it = pages_.find(offset);
    if (it != pages_.end()) return it->second;
    if (offset == kNoPage || offset % kPageSize != 0 || uint64_t(offset) + kPageSize > end_)
        fail("bad page pointer (offset " + std::to_string(offset) + ")");
    Page p{};
    file_.readAt(offset, p.data(), p.size());
    return pages_.emplace(offset, p).first->second;
}

void IndexEditor::putPage(uint32_t offset, const Page& bytes) {
    // The file is written first, so if that throws the cache still holds the previous contents.
    write(offset, bytes.data(), bytes.size());
    pages_[offset] = bytes;
}

// Only reserves an offset; the file grows when putPage writes there. Pages that have left the tree
// are not handed out again.
uint32_t IndexEditor::newPage() {
    if (end_ + kPageSize > 0xFFFFFFFFu) fail("index file would exceed 4 GB");
    const auto offset = static_cast<uint32_t>(end_);
    end_ += kPageSize;
    return offset;
}

void IndexEditor::setLink(uint32_t offset, bool right, uint32_t target) {
    Page p = page(offset);
    // The left neighbour's offset is at byte 4 of a page, the right one's at byte 8.
    put32(p.data() + (right ? 8 : 4), target);
    putPage(offset, p);
}

// The root's offset is the first field of the tag's header. t.root is updated too, so the rest of
// the current operation sees the new root, while later operations read it from the file in
// openTag.
void IndexEditor::setRoot(Tag& t, uint32_t offset) {
    uint8_t bytes[4];
    put32(bytes, offset);
    write(t.header, bytes, 4);
    t.root = offset;
}

IndexEditor::Tag IndexEditor::openTag(uint32_t headerOffset, char keyType) {
    uint8_t h[16];
    // The original size is the bound because tag headers are never added here; only tree pages
    // are.
    if (headerOffset % kPageSize != 0 || uint64_t(headerOffset) + kHeaderSize > originalSize_)
        fail("bad tag header offset " + std::to_string(headerOffset));
    file_.readAt(headerOffset, h, sizeof h);
    Tag t{headerOffset, get32(h), get16(h + 12), static_cast<uint8_t>(keyType == 'C' ? ' ' : 0)};
    if (t.keyLength == 0 || t.keyLength > kMaxKeyLength || !(h[14] & kOptCompact))
        fail("tag header at offset " + std::to_string(headerOffset) + " is not a compact tag");
    return t;
}

IndexEditor::Node IndexEditor::decodeLeaf(const Tag& t, uint32_t offset) {
    return decodeLeafPage(page(offset).data(), offset, t.keyLength, t.trail);
}

IndexEditor::Node IndexEditor::decodeInterior(const Tag& t, uint32_t offset) {
    return decodeInteriorPage(page(offset).data(), offset, t.keyLength);
}

// The leaf where (key, recno) belongs, with the interior pages passed on the way.
uint32_t IndexEditor::descend(const Tag& t, const uint8_t* key, uint32_t recno, std::vector<Step>& path) {
    // Records in path each interior page passed and the child index taken, root first, which is
    // what lets a change be carried back up without parent pointers.
    uint32_t node = t.root;
    for (size_t depth = 0; depth < kMaxDepth; ++depth) {
        const uint32_t attr = get16(page(node).data());
        if (attr > 3) fail("bad page type at offset " + std::to_string(node));
        if (attr & kAttrLeaf) return node;
        const Node n = decodeInterior(t, node);
        size_t i = 0;
        // Takes the first child whose last entry is not below the target. With last keys B, F and
        // K, D goes to F's page; Z is beyond them all and goes to the last child, whose entry in
        // the parent then has to be raised.
        while (i + 1 < n.size() &&
               compareEntries(n.keys.data() + i * t.keyLength, n.recnos[i], key, recno, t.keyLength) < 0)
            ++i;
        for (const Step& s : path)
            if (s.page == node) fail("cyclic page link at offset " + std::to_string(node));
        path.push_back({node, i});
        node = n.children[i];
    }
    fail("index tree too deep");
}

// Turns the page into a leaf with no entries, flagged as root. The offset stays the same, so the
// tag's header need not change, even when the page was an interior root before.
void IndexEditor::writeEmptyRoot(uint32_t offset, const Tag& t) {
    Page p{};
    putPageHeader(p.data(), kAttrLeaf | kAttrRoot, 0, kNoPage, kNoPage);
    const unsigned cbits = countBits(t.keyLength);
    const EntryLayout l = layoutFor(entryBytesFor(0, cbits), cbits);
    put16(p.data() + 12, kLeafPool);
    put32(p.data() + 14, static_cast<uint32_t>(mask64(l.recBits)));
    p[18] = static_cast<uint8_t>(mask64(l.dupBits));
    p[19] = static_cast<uint8_t>(mask64(l.trlBits));
    p[20] = static_cast<uint8_t>(l.recBits);
    p[21] = static_cast<uint8_t>(l.dupBits);
    p[22] = static_cast<uint8_t>(l.trlBits);
    p[23] = static_cast<uint8_t>(l.bytes);
    putPage(offset, p);
}

// Does not check whether the same key and record number are already there; a caller that must
// avoid a duplicate has to ask contains first.
void IndexEditor::insert(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno) {
    Tag t = openTag(headerOffset, keyType);
    std::vector<Step> path;
    const uint32_t leaf = descend(t, key, recno, path);
    Node n = decodeLeaf(t, leaf);
    const unsigned L = t.keyLength;
    const size_t at = positionOf(n.keys, n.recnos, key, recno, L);
    n.keys.insert(n.keys.begin() + long(at * L), key, key + L);
    n.recnos.insert(n.recnos.begin() + long(at), recno);
    replaceLeaf(t, path, leaf, n);
}

bool IndexEditor::remove(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno) {
    Tag t = openTag(headerOffset, keyType);
    std::vector<Step> path;
    const uint32_t leaf = descend(t, key, recno, path);
    Node n = decodeLeaf(t, leaf);
    const unsigned L = t.keyLength;
    const size_t at = positionOf(n.keys, n.recnos, key, recno, L);
    // positionOf only tells where the entry would belong, so both key and record number are
    // compared before anything is erased.
    if (at == n.size() || compareEntries(n.keys.data() + at * L, n.recnos[at], key, recno, L) != 0)
        return false;
    n.keys.erase(n.keys.begin() + long(at * L), n.keys.begin() + long((at + 1) * L));
    n.recnos.erase(n.recnos.begin() + long(at));
    replaceLeaf(t, path, leaf, n);
    return true;
}

std::optional<uint32_t> IndexEditor::find(uint32_t headerOffset, char keyType, const uint8_t* key) {
    Tag t = openTag(headerOffset, keyType);
    std::vector<Step> path;
    // Record numbers start at 1, so 0 sorts ahead of every entry with this key and the search
    // lands on the first. With entries (K, 5) and (K, 9), it returns 5. This relies on parents
    // listing the true last entry of each child.
    const uint32_t leaf = descend(t, key, 0, path);
    const Node n = decodeLeaf(t, leaf);
    const unsigned L = t.keyLength;
    const size_t at = positionOf(n.keys, n.recnos, key, 0, L);
    if (at < n.size() && std::memcmp(n.keys.data() + at * L, key, L) == 0) return n.recnos[at];
    return std::nullopt;
}

bool IndexEditor::contains(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno) {
    Tag t = openTag(headerOffset, keyType);
    std::vector<Step> path;
    const uint32_t leaf = descend(t, key, recno, path);
    const Node n = decodeLeaf(t, leaf);
    const size_t at = positionOf(n.keys, n.recnos, key, recno, t.keyLength);
    return at < n.size() &&
           compareEntries(n.keys.data() + at * t.keyLength, n.recnos[at], key, recno, t.keyLength) == 0;
}

// Writes a leaf's new entries over it, in as many pages as they need, and tells its parent.
void IndexEditor::replaceLeaf(Tag& t, const std::vector<Step>& path, uint32_t leaf, const Node& n) {
    const unsigned L = t.keyLength;
    const uint8_t* old = page(leaf).data();
    // Copied out now, because old points into the cached page that is overwritten below.
    const uint32_t attr = get16(old), left = get32(old + 4), right = get32(old + 8);
    const bool isRoot = (attr & kAttrRoot) != 0;
    const int parentLevel = static_cast<int>(path.size()) - 1;
    if (n.size() == 0) {
        if (isRoot) return writeEmptyRoot(leaf, t);
        // The page leaves the tree (its bytes stay unused in the file until it is written anew).
        if (left != kNoPage) setLink(left, true, right);
        if (right != kNoPage) setLink(right, false, left);
        // An empty list of links makes the parent drop this child. Pages leave the tree only when
        // empty; sparse neighbours are not merged.
        return replaceChild(t, path, parentLevel, {});
    }
    const Counts c = countsOf(n.keys, n.size(), L, t.trail);
    // Pieces: as many entries per page as fit, then the last two pages evened out.
    std::vector<std::pair<size_t, size_t>> pieces;
    unsigned bytes = 0;
    for (size_t first = 0; first < n.size();) {
        // A piece takes at least one entry even if that entry does not fit; the check before
        // writing catches that case.
        size_t count = 1;
        while (first + count < n.size() && leafBytes(n.recnos, c, first, count + 1, L, bytes) <= kLeafPool)
            ++count;
        pieces.emplace_back(first, count);
        first += count;
    }
    if (pieces.size() >= 2) {
        auto& [aFirst, aCount] = pieces[pieces.size() - 2];
        auto& [bFirst, bCount] = pieces.back();
        const size_t total = aCount + bCount;
        size_t best = aCount;
        uint32_t bestGap = UINT32_MAX;
        // Filling greedily can leave the last page almost empty. With 488 bytes of room and 49
        // entries of 10 bytes, it gives 48 and 1; trying each cut finds 24 and 25, a gap of 10
        // bytes.
        for (size_t k = 1; k < total; ++k) {
            const uint32_t x = leafBytes(n.recnos, c, aFirst, k, L, bytes);
            const uint32_t y = leafBytes(n.recnos, c, aFirst + k, total - k, L, bytes);
            if (x > kLeafPool || y > kLeafPool) continue;
            const uint32_t gap = x > y ? x - y : y - x;
            if (gap < bestGap) {
                bestGap = gap;
                best = k;
            }
        }
        aCount = best;
        bFirst = aFirst + best;
        bCount = total - best;
    }
    // The first piece stays at the old offset, so the left neighbour's link remains right and only
    // the right neighbour needs a new one.
    std::vector<uint32_t> offsets{leaf};
    for (size_t i = 1; i < pieces.size(); ++i)
        offsets.push_back(newPage());
    const bool single = pieces.size() == 1;
    std::vector<Link> links;
    const unsigned cbits = countBits(L);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto [first, count] = pieces[i];
        const uint32_t need = leafBytes(n.recnos, c, first, count, L, bytes);
        if (need > kLeafPool) fail("key too long for a leaf page");
        Page p{};
        // A root leaf that splits loses its root flag, since a new interior root goes above it.
        putPageHeader(p.data(), static_cast<uint16_t>(kAttrLeaf | (isRoot && single ? kAttrRoot : 0)),
                      static_cast<uint32_t>(count), i == 0 ? left : offsets[i - 1],
                      i + 1 == pieces.size() ? right : offsets[i + 1]);
        const EntryLayout l = layoutFor(bytes, cbits);
        put16(p.data() + 12, kLeafPool - need);
        put32(p.data() + 14, static_cast<uint32_t>(mask64(l.recBits)));
        p[18] = static_cast<uint8_t>(mask64(l.dupBits));
        p[19] = static_cast<uint8_t>(mask64(l.trlBits));
        p[20] = static_cast<uint8_t>(l.recBits);
        p[21] = static_cast<uint8_t>(l.dupBits);
        p[22] = static_cast<uint8_t>(l.trlBits);
        p[23] = static_cast<uint8_t>(l.bytes);
        // Entries grow forward from byte 24 while key bytes are laid down backward from the page's
        // end. They cannot cross, because need was checked against the pool.
        uint8_t* entry = p.data() + 24;
        uint8_t* keyEnd = p.data() + kPageSize;
        for (size_t j = 0; j < count; ++j, entry += l.bytes) {
            const size_t e = first + j;
            const unsigned d = j == 0 ? 0 : c.dup[e], tr = c.trl[e];
            // The record number takes the low bits, then the shared count, then the trailing
            // count. With widths 16, 4 and 4, record 5 with 3 shared and 2 trailing bytes is
            // 0x230005, stored low byte first as 05 00 23.
            const uint64_t v =
                uint64_t(n.recnos[e]) | uint64_t(d) << l.recBits | uint64_t(tr) << (l.recBits + l.dupBits);
            for (unsigned b = 0; b < l.bytes; ++b)
                entry[b] = static_cast<uint8_t>(v >> (8 * b));
            const unsigned kb = L - d - tr;
            keyEnd -= kb;
            std::memcpy(keyEnd, n.keys.data() + e * L + d, kb);
        }
        putPage(offsets[i], p);
        const size_t last = first + count - 1;
        links.push_back({std::vector<uint8_t>(n.keys.data() + last * L, n.keys.data() + (last + 1) * L),
                         n.recnos[last], offsets[i]});
    }
    if (!single && right != kNoPage) setLink(right, false, offsets.back());
    if (single && isRoot) return;
    if (single && parentLevel >= 0) {
        // The parent lists the page by its last entry; unchanged, the parent stays as it is.
        const Node parent = decodeInterior(t, path[size_t(parentLevel)].page);
        const size_t i = path[size_t(parentLevel)].index;
        if (std::memcmp(parent.keys.data() + i * L, links[0].key.data(), L) == 0 &&
            parent.recnos[i] == links[0].recno)
            return;
    }
    replaceChild(t, path, parentLevel, links);
}

// Puts `links` in place of the child that path[level] followed (level -1: the root itself split,
// and new levels go on top).
void IndexEditor::replaceChild(Tag& t, const std::vector<Step>& path, int level,
                               const std::vector<Link>& links) {
    const unsigned L = t.keyLength;
    // An interior entry is the whole key plus 4 bytes each for record number and child offset,
    // with nothing trimmed. With 500 bytes of room and 10-byte keys, 27 fit.
    const size_t cap = kInteriorPool / (L + 8);
    auto encode = [&](const std::vector<Link>& entries, size_t from, size_t to, uint16_t attr, uint32_t left,
                      uint32_t right, uint32_t offset) {
        Page p{};
        putPageHeader(p.data(), attr, static_cast<uint32_t>(to - from), left, right);
        uint8_t* e = p.data() + 12;
        for (size_t i = from; i < to; ++i, e += L + 8) {
            std::memcpy(e, entries[i].key.data(), L);
            put32be(e + L, entries[i].recno);
            put32be(e + L + 4, entries[i].page);
        }
        putPage(offset, p);
    };
    if (level < 0) {
        std::vector<Link> current = links;
        // Each round writes one level of interior pages and lists them for the level above, until
        // a single page is left to be the root.
        while (current.size() > 1) {
            const size_t pages = (current.size() + cap - 1) / cap;
            std::vector<uint32_t> offsets(pages);
            for (auto& o : offsets)
                o = newPage();
            std::vector<Link> next;
            for (size_t n = 0; n < pages; ++n) {
                // Shares entries out evenly, so no page exceeds cap or is left nearly empty: 28
                // entries with a cap of 27 become 14 and 14.
                const size_t from = current.size() * n / pages, to = current.size() * (n + 1) / pages;
                encode(current, from, to, pages == 1 ? kAttrRoot : 0, n == 0 ? kNoPage : offsets[n - 1],
                       n + 1 == pages ? kNoPage : offsets[n + 1], offsets[n]);
                next.push_back({current[to - 1].key, current[to - 1].recno, offsets[n]});
            }
            current = std::move(next);
        }
        // The header is switched only after the new levels are written. A single link that already
        // is the root needs no change.
        if (!current.empty() && current[0].page != t.root) setRoot(t, current[0].page);
        return;
    }
    const Step step = path[size_t(level)];
    const Node n = decodeInterior(t, step.page);
    const uint8_t* old = page(step.page).data();
    const uint32_t attr = get16(old), left = get32(old + 4), right = get32(old + 8);
    const bool isRoot = (attr & kAttrRoot) != 0;
    std::vector<Link> entries;
    for (size_t i = 0; i < n.size(); ++i) {
        if (i == step.index) {
            // No links remove the child, one replaces its entry, and several make room for the
            // pages it split into.
            entries.insert(entries.end(), links.begin(), links.end());
            continue;
        }
        entries.push_back({std::vector<uint8_t>(n.keys.data() + i * L, n.keys.data() + (i + 1) * L),
                           n.recnos[i], n.children[i]});
    }
    if (entries.empty()) {
        // With its last child gone, an interior root becomes an empty leaf in place.
        if (isRoot) return writeEmptyRoot(step.page, t);
        if (left != kNoPage) setLink(left, true, right);
        if (right != kNoPage) setLink(right, false, left);
        return replaceChild(t, path, level - 1, {});
    }
    const size_t pages = (entries.size() + cap - 1) / cap;
    std::vector<uint32_t> offsets{step.page};
    for (size_t i = 1; i < pages; ++i)
        offsets.push_back(newPage());
    std::vector<Link> up;
    for (size_t i = 0; i < pages; ++i) {
        const size_t from = entries.size() * i / pages, to = entries.size() * (i + 1) / pages;
        encode(entries, from, to, isRoot && pages == 1 ? kAttrRoot : 0, i == 0 ? left : offsets[i - 1],
               i + 1 == pages ? right : offsets[i + 1], offsets[i]);
        up.push_back({entries[to - 1].key, entries[to - 1].recno, offsets[i]});
    }
    if (pages > 1 && right != kNoPage) setLink(right, false, offsets.back());
    if (pages == 1) {
        if (isRoot) return;
        // The page kept its offset, so the parent's entry is out of date only if the last entry
        // differs. A change further left in the page ends here.
        const size_t last = n.size() - 1;
        if (std::memcmp(n.keys.data() + last * L, up[0].key.data(), L) == 0 && n.recnos[last] == up[0].recno)
            return;
    }
    // Goes one level up with this page's new links; once the root itself has split, the level
    // reaches -1 and new levels are built on top.
    replaceChild(t, path, level - 1, up);
}

} // namespace qv::engine::cdx
