// FoxPro compound index (.CDX), compact format.
//
// File layout written here:
//   0       1024-byte header of the tag directory (itself a compact index: key = tag name blank padded to
//           10 bytes, "record number" = file offset of the tag's header), options 0xE0
//   1024    the tag directory's pages
//   then per tag (in name order): its 1024-byte header, its leaf pages left to right, then its interior
//           levels bottom-up (the root last).
//
// Pages are 512 bytes: attribute (0 interior, 1 root, 2 leaf, 3 root leaf), key count, left and right
// sibling (-1 for none). Leaf pages (exterior nodes) then carry free space, record number mask, duplicate
// and trailing count masks, the bit widths and the bytes per entry; the entries (record number in the low
// bits, duplicate count above it, trailing count on top, little endian) fill the page from byte 24 upwards
// and the key bytes fill it from the end downwards. Interior pages hold the full key, the record number
// (big endian) and the child page offset (big endian) of the last entry of each child.
//
// Keys are stored in ascending order in every tag. A descending tag (INDEX ... DESCENDING) is stored the
// same way with 1 in the header's descending flag (offset 502); the reader walks it from the end. This is
// what Harbour's DBFCDX does (the tree comparisons never look at the flag; only navigation and scopes are
// reversed), and what readers that ignore the flag (Perl XBase) expect.
#include "engine/cdx.h"

#include "engine/bytes.h"
#include "engine/cdx_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace qv::engine::cdx {

namespace {

using namespace detail;

// ---------------------------------------------------------------------------------------------------
// Writing

struct TreeInput {
    const uint8_t* keys = nullptr; // count * keyLength bytes, ascending
    const uint32_t* recnos = nullptr;
    size_t count = 0;
    unsigned keyLength = 0;
    uint8_t trail = ' ';
};

struct LeafSpan {
    uint32_t first, count, entryBytes, keyBytes;
};

struct TreePlan {
    std::vector<uint8_t> trl, dup; // per key: trailing count, duplicate count against the previous key
    std::vector<LeafSpan> leaves;
    std::vector<uint32_t> levelPages; // interior pages per level, bottom-up
    uint64_t pages = 0;
};

unsigned interiorCapacity(unsigned keyLength) {
    return kInteriorPool / (keyLength + 8);
}

void computeCounts(const TreeInput& in, TreePlan& plan) {
    const unsigned L = in.keyLength;
    plan.trl.resize(in.count);
    plan.dup.resize(in.count);
    const uint8_t* prev = nullptr;
    unsigned prevTrl = 0;
    for (size_t i = 0; i < in.count; ++i) {
        const uint8_t* k = in.keys + i * L;
        unsigned t = 0;
        while (t < L && k[L - 1 - t] == in.trail)
            ++t;
        unsigned d = 0;
        if (prev) {
            // Never share bytes that are trailing in either key (Harbour does the same; Perl XBase
            // restores a previous key's trailing bytes as zeros before copying the shared prefix).
            unsigned limit = L - std::max(t, prevTrl);
            while (d < limit && k[d] == prev[d])
                ++d;
        }
        plan.trl[i] = static_cast<uint8_t>(t);
        plan.dup[i] = static_cast<uint8_t>(d);
        prev = k;
        prevTrl = t;
    }
}

void planLeaves(const TreeInput& in, TreePlan& plan) {
    const unsigned L = in.keyLength;
    const unsigned cbits = countBits(L);
    size_t i = 0;
    do { // an empty tree still has one (empty) root leaf
        LeafSpan span{static_cast<uint32_t>(i), 0, entryBytesFor(0, cbits), 0};
        uint32_t maxRecno = 0;
        uint64_t recLimit = mask64(layoutFor(span.entryBytes, cbits).recBits);
        while (i < in.count) {
            unsigned d = span.count == 0 ? 0 : plan.dup[i];
            unsigned kb = L - d - plan.trl[i];
            unsigned bytes = span.entryBytes;
            uint32_t r = in.recnos[i];
            if (r > recLimit) bytes = entryBytesFor(std::max(maxRecno, r), cbits);
            uint64_t need = uint64_t(span.count + 1) * bytes + span.keyBytes + kb;
            if (span.count > 0 && need > kLeafPool) break;
            if (bytes != span.entryBytes) {
                span.entryBytes = bytes;
                recLimit = mask64(layoutFor(bytes, cbits).recBits);
            }
            maxRecno = std::max(maxRecno, r);
            span.keyBytes += kb;
            ++span.count;
            ++i;
        }
        plan.leaves.push_back(span);
    } while (i < in.count);

    uint64_t children = plan.leaves.size();
    plan.pages = children;
    const unsigned cap = interiorCapacity(L);
    while (children > 1) {
        uint64_t pages = (children + cap - 1) / cap;
        plan.levelPages.push_back(static_cast<uint32_t>(pages));
        plan.pages += pages;
        children = pages;
    }
}

TreePlan planTree(const TreeInput& in) {
    TreePlan plan;
    computeCounts(in, plan);
    planLeaves(in, plan);
    return plan;
}

// Writes the tree's pages at out (file offset base); returns the root page's offset.
uint32_t encodeTree(const TreeInput& in, const TreePlan& plan, uint8_t* out, uint32_t base) {
    const unsigned L = in.keyLength;
    const unsigned cbits = countBits(L);
    const size_t leafCount = plan.leaves.size();
    const bool leafIsRoot = leafCount == 1;

    // Entries of the level being built: the last key index of each child and the child's offset.
    std::vector<uint32_t> childKey(leafCount), childPage(leafCount);

    for (size_t n = 0; n < leafCount; ++n) {
        const LeafSpan& s = plan.leaves[n];
        uint8_t* p = out + n * kPageSize;
        uint32_t off = base + static_cast<uint32_t>(n * kPageSize);
        putPageHeader(p, static_cast<uint16_t>(kAttrLeaf | (leafIsRoot ? kAttrRoot : 0)), s.count,
                      n == 0 ? kNoPage : off - kPageSize, n + 1 == leafCount ? kNoPage : off + kPageSize);
        EntryLayout l = layoutFor(s.entryBytes, cbits);
        put16(p + 12, kLeafPool - s.count * s.entryBytes - s.keyBytes);
        put32(p + 14, static_cast<uint32_t>(mask64(l.recBits)));
        p[18] = static_cast<uint8_t>(mask64(l.dupBits));
        p[19] = static_cast<uint8_t>(mask64(l.trlBits));
        p[20] = static_cast<uint8_t>(l.recBits);
        p[21] = static_cast<uint8_t>(l.dupBits);
        p[22] = static_cast<uint8_t>(l.trlBits);
        p[23] = static_cast<uint8_t>(l.bytes);
        uint8_t* entry = p + 24;
        uint8_t* keyEnd = p + kPageSize;
        for (uint32_t j = 0; j < s.count; ++j, entry += l.bytes) {
            size_t i = s.first + j;
            unsigned d = j == 0 ? 0 : plan.dup[i];
            unsigned t = plan.trl[i];
            uint64_t v =
                uint64_t(in.recnos[i]) | uint64_t(d) << l.recBits | uint64_t(t) << (l.recBits + l.dupBits);
            for (unsigned b = 0; b < l.bytes; ++b)
                entry[b] = static_cast<uint8_t>(v >> (8 * b));
            unsigned kb = L - d - t;
            keyEnd -= kb;
            std::memcpy(keyEnd, in.keys + i * L + d, kb);
        }
        childKey[n] = s.count ? s.first + s.count - 1 : 0;
        childPage[n] = off;
    }

    uint32_t root = base;
    size_t pageIndex = leafCount;
    size_t children = leafCount;
    for (size_t level = 0; level < plan.levelPages.size(); ++level) {
        const size_t pages = plan.levelPages[level];
        const bool isRoot = level + 1 == plan.levelPages.size();
        for (size_t n = 0; n < pages; ++n) {
            // Spread the children evenly over the level's pages.
            size_t from = children * n / pages, to = children * (n + 1) / pages;
            uint8_t* p = out + (pageIndex + n) * kPageSize;
            uint32_t off = base + static_cast<uint32_t>((pageIndex + n) * kPageSize);
            putPageHeader(p, isRoot ? kAttrRoot : 0, static_cast<uint32_t>(to - from),
                          n == 0 ? kNoPage : off - kPageSize, n + 1 == pages ? kNoPage : off + kPageSize);
            uint8_t* e = p + 12;
            for (size_t c = from; c < to; ++c, e += L + 8) {
                std::memcpy(e, in.keys + size_t(childKey[c]) * L, L);
                put32be(e + L, in.recnos[childKey[c]]);
                put32be(e + L + 4, childPage[c]);
            }
            // This page becomes entry n of the next level; its last key is its last child's.
            childKey[n] = childKey[to - 1];
            childPage[n] = off;
            root = off;
        }
        pageIndex += pages;
        children = pages;
    }
    return root;
}

void putHeader(uint8_t* h, uint32_t root, unsigned keyLength, uint8_t options, bool descending,
               std::string_view keyExpr, std::string_view forExpr) {
    put32(h, root);
    put32(h + 4, kNoPage); // no free pages
    put16(h + 12, keyLength);
    h[14] = options;
    h[15] = 1; // signature
    put16(h + 502, descending ? 1 : 0);
    // Expression pool at 512: key expression, NUL, FOR expression, NUL (positions and lengths as
    // Harbour writes them; FoxPro's documented fields are the two lengths at 506 and 510).
    const auto keyLen = static_cast<uint32_t>(keyExpr.size()), forLen = static_cast<uint32_t>(forExpr.size());
    put16(h + 504, keyLen + 1);
    put16(h + 506, forLen + 1);
    put16(h + 508, 0);
    put16(h + 510, keyLen + 1);
    if (keyLen) std::memcpy(h + 512, keyExpr.data(), keyLen);
    if (forLen) std::memcpy(h + 512 + keyLen + 1, forExpr.data(), forLen);
}

void validateTag(const Tag& t) {
    const std::string who = "tag '" + t.name + "': ";
    if (t.name.empty() || t.name.size() > kDirKeyLength) fail(who + "name must have 1 to 10 characters");
    if (t.keyLength == 0 || t.keyLength > kMaxKeyLength) fail(who + "key length must be 1 to 240");
    if (t.keys.size() != t.recnos.size() * size_t(t.keyLength))
        fail(who + "keys do not match record numbers");
    if (t.expression.size() + t.forExpression.size() + 2 > kExprPool) fail(who + "expressions too long");
    if (t.recnos.size() > 0xFFFFFFFFu) fail(who + "too many keys");
    const size_t L = t.keyLength;
    for (size_t i = 1; i < t.recnos.size(); ++i) {
        int c = std::memcmp(t.keys.data() + (i - 1) * L, t.keys.data() + i * L, L);
        if (c > 0 || (c == 0 && (t.unique || t.recnos[i - 1] >= t.recnos[i])))
            fail(who +
                 (c == 0 && t.unique ? "duplicate key in a unique tag" : "keys not in ascending order"));
    }
}

// ---------------------------------------------------------------------------------------------------
// Reading

// Hands out `bytes` bytes at a file offset already checked to lie inside the file; the pointer stays
// valid as long as the source does.
using PageSource = std::function<const uint8_t*(uint64_t offset, uint32_t bytes)>;

class Reader {
  public:
    Reader(PageSource source, uint64_t size)
        : source_(std::move(source)), size_(size), used_(size / kPageSize + 1, 0) {}

    // Marks pages [offset, offset + bytes) as belonging to something; each page may belong to one thing.
    void claim(uint64_t offset, uint32_t bytes, const char* what) {
        if (offset == kNoPage || offset % kPageSize != 0)
            fail(std::string("bad page pointer to ") + what + " (offset " + std::to_string(offset) + ")");
        if (offset + bytes > size_)
            fail(std::string("index file truncated: ") + what + " at offset " + std::to_string(offset) +
                 " lies beyond the end");
        for (uint64_t p = offset / kPageSize, e = (offset + bytes) / kPageSize; p < e; ++p) {
            if (used_[p])
                fail(std::string("bad page pointer: ") + what + " at offset " + std::to_string(offset) +
                     " reuses a page already read (cyclic or shared link)");
            used_[p] = 1;
        }
    }

    struct Header {
        uint32_t root;
        unsigned keyLength;
        uint8_t options;
        bool descending;
        std::string keyExpr, forExpr;
    };

    Header header(uint32_t offset, const char* what) {
        claim(offset, kHeaderSize, what);
        const uint8_t* h = source_(offset, kHeaderSize);
        Header r;
        r.root = get32(h);
        r.keyLength = get16(h + 12);
        r.options = h[14];
        r.descending = get16(h + 502) != 0;
        if (r.keyLength == 0 || r.keyLength > kMaxKeyLength)
            fail(std::string("bad key length ") + std::to_string(r.keyLength) + " in " + what);
        if (!(r.options & kOptCompact)) fail(std::string(what) + " is not a compact index");
        const uint8_t* pool = h + 512;
        uint32_t forPos = get16(h + 504), forLen = get16(h + 506);
        uint32_t keyPos = get16(h + 508), keyLen = get16(h + 510);
        if (keyPos + keyLen > kExprPool || forPos + forLen > kExprPool)
            fail(std::string("bad expression pool in ") + what);
        auto text = [&](uint32_t pos, uint32_t len) {
            const char* s = reinterpret_cast<const char*>(pool + pos);
            const void* nul = std::memchr(s, 0, len);
            return std::string(s, nul ? static_cast<const char*>(nul) - s : len);
        };
        r.keyExpr = text(keyPos, keyLen ? keyLen : kExprPool - keyPos);
        bool overlap = keyLen && forLen && forPos < keyPos + keyLen && keyPos < forPos + forLen;
        if (overlap) { // not positions we understand: take "key NUL for NUL" as Perl XBase does
            uint32_t after = keyPos + static_cast<uint32_t>(r.keyExpr.size()) + 1;
            r.forExpr = after < kExprPool ? text(after, kExprPool - after) : std::string();
        } else {
            r.forExpr = forLen ? text(forPos, forLen) : std::string();
        }
        return r;
    }

    // Appends the entries of the tree at root, leaves left to right.
    void walk(uint32_t root, unsigned L, uint8_t trail, std::vector<uint8_t>& keys,
              std::vector<uint32_t>& recnos, const char* what) {
        // First the pages: every leaf's header is checked and the keys are counted, so that the keys'
        // storage is sized once.
        struct Frame {
            const uint8_t* page;
            uint32_t next, count;
        };
        Frame stack[kMaxDepth];
        size_t depth = 0;
        leaves_.clear();
        uint64_t total = 0;
        auto enter = [&](uint32_t offset) {
            claim(offset, kPageSize, what);
            const uint8_t* p = source_(offset, kPageSize);
            uint32_t attr = get16(p);
            if (attr > 3)
                fail(std::string("bad page type in ") + what + " at offset " + std::to_string(offset));
            uint32_t count = get16(p + 2);
            if (attr & kAttrLeaf) {
                checkLeaf(p, offset, count, what);
                leaves_.push_back(offset);
                total += count;
                return;
            }
            if (count == 0 || count * (L + 8) > kInteriorPool)
                fail(std::string("bad key count in interior page of ") + what + " at offset " +
                     std::to_string(offset));
            if (depth == kMaxDepth) fail(std::string("index tree too deep in ") + what);
            stack[depth++] = Frame{p, 0, count};
        };
        enter(root);
        while (depth) {
            Frame& f = stack[depth - 1];
            if (f.next == f.count) {
                --depth;
                continue;
            }
            const uint8_t* e = f.page + 12 + size_t(f.next++) * (L + 8);
            enter(get32be(e + L + 4));
        }

        if (total * L > (uint64_t(1) << 32)) fail(std::string("implausibly many keys in ") + what);
        size_t at = recnos.size();
        keys.resize(keys.size() + total * L);
        recnos.resize(recnos.size() + total);
        for (uint32_t offset : leaves_)
            at = decodeLeaf(offset, L, trail, keys.data(), recnos.data(), at, what);
    }

  private:
    static constexpr size_t kMaxDepth = 64;

    [[noreturn]] static void badLeaf(const char* fault, const char* what, uint32_t offset) {
        fail(std::string(fault) + " in leaf page of " + what + " at offset " + std::to_string(offset));
    }

    static void checkLeaf(const uint8_t* p, uint32_t offset, uint32_t count, const char* what) {
        const uint32_t recMask = get32(p + 14);
        const unsigned dupMask = p[18], trlMask = p[19];
        const unsigned recBits = p[20], dupBits = p[21], trlBits = p[22], bytes = p[23];
        if (bytes == 0 || bytes > 8 || recBits > 32 || dupBits > 8 || trlBits > 8 ||
            recBits + dupBits + trlBits > bytes * 8 || recMask != mask64(recBits) ||
            dupMask != mask64(dupBits) || trlMask != mask64(trlBits))
            badLeaf("bad entry layout", what, offset);
        if (uint64_t(count) * bytes > kLeafPool) badLeaf("bad key count", what, offset);
    }

    // Decodes a (checked) leaf's entries into keys/recnos from index `at`; returns the next index.
    size_t decodeLeaf(uint32_t offset, unsigned L, uint8_t trail, uint8_t* keys, uint32_t* recnos, size_t at,
                      const char* what) const {
        const uint8_t* p = source_(offset, kPageSize);
        const uint32_t count = get16(p + 2);
        const uint32_t recMask = get32(p + 14);
        const unsigned dupMask = p[18], trlMask = p[19];
        const unsigned recBits = p[20], dupBits = p[21], bytes = p[23];
        const uint8_t* entry = p + 24;
        const uint8_t* entriesEnd = entry + size_t(count) * bytes;
        const uint8_t* keyEnd = p + kPageSize;
        uint8_t* dst = keys + at * L;
        for (uint32_t j = 0; j < count; ++j, entry += bytes, dst += L) {
            uint64_t v = 0;
            for (unsigned b = 0; b < bytes; ++b)
                v |= uint64_t(entry[b]) << (8 * b);
            unsigned dup = static_cast<unsigned>((v >> recBits) & dupMask);
            unsigned trl = static_cast<unsigned>((v >> (recBits + dupBits)) & trlMask);
            if (j == 0 && dup) badLeaf("duplicate count on a page's first key", what, offset);
            if (dup + trl > L) badLeaf("bad duplicate/trailing counts", what, offset);
            unsigned n = L - dup - trl;
            if (keyEnd - entriesEnd < std::ptrdiff_t(n))
                badLeaf("key bytes overlapping the entries", what, offset);
            keyEnd -= n;
            if (dup) std::memcpy(dst, dst - L, dup);
            std::memcpy(dst + dup, keyEnd, n);
            std::memset(dst + dup + n, trail, trl);
            recnos[at + j] = static_cast<uint32_t>(v & recMask);
        }
        return at + count;
    }

    PageSource source_;
    uint64_t size_;
    std::vector<uint8_t> used_;
    std::vector<uint32_t> leaves_; // of the tree being read, left to right
};

} // namespace

std::vector<uint8_t> write(const std::vector<Tag>& tags) {
    for (const Tag& t : tags)
        validateTag(t);

    // The directory lists the tags by name, blank padded.
    const size_t n = tags.size();
    std::vector<uint8_t> padded(n * kDirKeyLength, ' ');
    for (size_t i = 0; i < n; ++i)
        std::memcpy(padded.data() + i * kDirKeyLength, tags[i].name.data(), tags[i].name.size());
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    auto name = [&](size_t i) { return padded.data() + i * kDirKeyLength; };
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return std::memcmp(name(a), name(b), kDirKeyLength) < 0; });
    std::vector<uint8_t> names(n * kDirKeyLength);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && std::memcmp(name(order[i]), name(order[i - 1]), kDirKeyLength) == 0)
            fail("duplicate tag name '" + tags[order[i]].name + "'");
        std::memcpy(names.data() + i * kDirKeyLength, name(order[i]), kDirKeyLength);
    }
    // Trailing blanks of a name are padding; a name ending in a blank would not read back.
    for (const Tag& t : tags)
        if (t.name.back() == ' ') fail("tag name '" + t.name + "' ends with a blank");

    std::vector<TreeInput> inputs(n);
    std::vector<TreePlan> plans(n);
    std::vector<uint64_t> tagSize(n);
    for (size_t i = 0; i < n; ++i) {
        const Tag& t = tags[order[i]];
        inputs[i] = TreeInput{t.keys.data(), t.recnos.data(), t.recnos.size(), t.keyLength,
                              static_cast<uint8_t>(t.keyType == 'C' ? ' ' : 0)};
        plans[i] = planTree(inputs[i]);
        tagSize[i] = kHeaderSize + plans[i].pages * kPageSize;
    }

    // The directory's size depends on the tag offsets it holds and they on its size: grow to a fixed point.
    std::vector<uint32_t> offsets(n);
    TreeInput dirIn{names.data(), offsets.data(), n, kDirKeyLength, ' '};
    TreePlan dirPlan;
    uint64_t dirPages = 1, total = 0;
    for (;;) {
        total = kHeaderSize + dirPages * kPageSize;
        for (size_t i = 0; i < n; ++i) {
            if (total + tagSize[i] > 0xFFFFFFFFu) fail("index file would exceed 4 GB");
            offsets[i] = static_cast<uint32_t>(total);
            total += tagSize[i];
        }
        dirPlan = planTree(dirIn);
        if (dirPlan.pages <= dirPages) break;
        dirPages = dirPlan.pages;
    }
    // dirPlan.pages < dirPages cannot happen: the sizes only grow with the offsets, which only grow.

    std::vector<uint8_t> out(total, 0);
    uint32_t dirRoot = encodeTree(dirIn, dirPlan, out.data() + kHeaderSize, kHeaderSize);
    putHeader(out.data(), dirRoot, kDirKeyLength, kOptCompact | kOptCompound | kOptStructure, false, {}, {});
    for (size_t i = 0; i < n; ++i) {
        const Tag& t = tags[order[i]];
        uint8_t* h = out.data() + offsets[i];
        uint32_t root = encodeTree(inputs[i], plans[i], h + kHeaderSize, offsets[i] + kHeaderSize);
        uint8_t options = kOptCompact | kOptCompound;
        if (t.unique) options |= kOptUnique;
        if (!t.forExpression.empty()) options |= kOptFor;
        putHeader(h, root, t.keyLength, options, t.descending, t.expression, t.forExpression);
    }
    return out;
}

namespace {

std::vector<Tag> readTags(Reader& reader, const std::function<char(const std::string& expression)>& keyTypeOf,
                          bool withEntries) {
    Reader::Header dir = reader.header(0, "tag directory header");

    std::vector<uint8_t> names;
    std::vector<uint32_t> offsets;
    reader.walk(dir.root, dir.keyLength, ' ', names, offsets, "tag directory");

    std::vector<Tag> tags(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        Tag& t = tags[i];
        const char* s = reinterpret_cast<const char*>(names.data() + i * dir.keyLength);
        size_t len = dir.keyLength;
        while (len && (s[len - 1] == ' ' || s[len - 1] == '\0'))
            --len;
        t.name.assign(s, len);
        for (size_t j = 0; j < i; ++j)
            if (tags[j].name == t.name) fail("duplicate tag name '" + t.name + "' in the tag directory");
        const std::string what = "tag '" + t.name + "'";
        Reader::Header h = reader.header(offsets[i], what.c_str());
        t.expression = std::move(h.keyExpr);
        t.forExpression = std::move(h.forExpr);
        t.unique = (h.options & kOptUnique) != 0;
        t.descending = h.descending;
        t.keyType = keyTypeOf(t.expression);
        t.keyLength = static_cast<uint16_t>(h.keyLength);
        t.headerOffset = offsets[i];
        if (withEntries)
            reader.walk(h.root, h.keyLength, t.keyType == 'C' ? ' ' : 0, t.keys, t.recnos, what.c_str());
    }
    return tags;
}

// Pages of an index file read as they are asked for, each once.
class FilePages {
  public:
    explicit FilePages(const PosixFile& file) : file_(file) {}
    const uint8_t* operator()(uint64_t offset, uint32_t bytes) {
        auto& page = pages_[offset];
        if (!page || page->size() < bytes) {
            page = std::make_unique<std::vector<uint8_t>>(bytes);
            file_.readAt(offset, page->data(), bytes);
        }
        return page->data();
    }

  private:
    const PosixFile& file_;
    std::unordered_map<uint64_t, std::unique_ptr<std::vector<uint8_t>>> pages_;
};

} // namespace

std::array<uint8_t, kStampSize> stampFor(const FileVersion& v) {
    std::array<uint8_t, kStampSize> out{};
    std::memcpy(out.data(), "QVSTAMP1", 8);
    const uint64_t values[5] = {v.device, v.inode, v.size, static_cast<uint64_t>(v.seconds),
                                static_cast<uint64_t>(v.nanoseconds)};
    for (size_t i = 0; i < 5; ++i)
        for (size_t b = 0; b < 8; ++b)
            out[8 + 8 * i + b] = static_cast<uint8_t>(values[i] >> (8 * b));
    return out;
}

std::vector<Tag> read(const uint8_t* data, size_t size,
                      const std::function<char(const std::string& expression)>& keyTypeOf) {
    if (!data || size < kHeaderSize) fail("index file truncated (no complete header)");
    Reader reader([data](uint64_t offset, uint32_t) { return data + offset; }, size);
    return readTags(reader, keyTypeOf, true);
}

std::vector<Tag> read(const PosixFile& file,
                      const std::function<char(const std::string& expression)>& keyTypeOf, bool withEntries) {
    const uint64_t size = file.size();
    if (size < kHeaderSize) fail("index file truncated (no complete header)");
    FilePages pages(file);
    Reader reader(std::ref(pages), size);
    return readTags(reader, keyTypeOf, withEntries);
}

void readEntries(const PosixFile& file, Tag& tag) {
    const uint64_t size = file.size();
    FilePages pages(file);
    Reader reader(std::ref(pages), size);
    const std::string what = "tag '" + tag.name + "'";
    Reader::Header h = reader.header(tag.headerOffset, what.c_str());
    if (h.keyLength != tag.keyLength || h.keyExpr != tag.expression) fail(what + " changed while read");
    tag.keys.clear();
    tag.recnos.clear();
    reader.walk(h.root, h.keyLength, tag.keyType == 'C' ? ' ' : 0, tag.keys, tag.recnos, what.c_str());
}

} // namespace qv::engine::cdx
