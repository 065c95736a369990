#include "engine/table_index.h"

#include "engine/large_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace qv::engine {

namespace {

// Up to 8 key bytes as a big-endian number, so numbers compare as the bytes do; zero-padded when
// fewer remain (all keys of a tag are equally long, so the padding never decides an order).
uint64_t prefixOf(const uint8_t* key, size_t length) {
    if (length >= 8) {
        uint64_t v;
        std::memcpy(&v, key, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
    }
    uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < length ? key[i] : 0);
    return p;
}

struct Entry {
    uint64_t prefix; // key bytes [offset, offset + 8) of the level being sorted
    uint32_t index;  // record index, the last tie-break
};

// Stable sort by prefix: least significant byte first, skipping bytes every entry shares.
void radixByPrefix(Entry* first, Entry* last, Entry* scratch) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < 64) {
        // Input is in index order (see sortByKey), so index breaks ties as stability would.
        std::sort(first, last, [](const Entry& a, const Entry& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
        });
        return;
    }
    uint32_t counts[8][256] = {};
    for (const Entry* e = first; e != last; ++e)
        for (int b = 0; b < 8; ++b)
            ++counts[b][(e->prefix >> (8 * b)) & 0xFF];
    Entry* from = first;
    Entry* to = scratch;
    for (int b = 0; b < 8; ++b) {
        uint32_t* c = counts[b];
        if (c[(first->prefix >> (8 * b)) & 0xFF] == n) continue;
        uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const uint32_t k = c[v];
            c[v] = sum;
            sum += k;
        }
        for (const Entry* e = from; e != from + n; ++e)
            to[c[(e->prefix >> (8 * b)) & 0xFF]++] = *e;
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
}

// Sorts by key, then record index, 8 key bytes at a time: entries that tie on one 8-byte slice
// are sorted again on the next. Comparison sorts over whole keys spent most of a build in memcmp
// calls and cache misses, since keys of a tag often share long beginnings. Every pass is stable
// and the entries start in record order, so equal keys stay in record order.
void sortByKey(Entry* first, Entry* last, Entry* scratch, const uint8_t* keys, size_t keyLength,
               size_t offset) {
    radixByPrefix(first, last, scratch);
    const size_t next = offset + 8;
    if (next >= keyLength) return;
    for (Entry* run = first; run != last;) {
        Entry* end = run + 1;
        while (end != last && end->prefix == run->prefix)
            ++end;
        if (end - run > 1) {
            for (Entry* e = run; e != end; ++e)
                e->prefix = prefixOf(keys + size_t(e->index) * keyLength + next, keyLength - next);
            sortByKey(run, end, scratch, keys, keyLength, next);
        }
        run = end;
    }
}
} // namespace

TagIndex::TagIndex(std::string name, std::string expressionText, bool unique, bool descending,
                   std::unique_ptr<Expression> expression, std::string forText,
                   std::unique_ptr<Expression> forExpression)
    : name_(std::move(name)), expressionText_(std::move(expressionText)), unique_(unique),
      descending_(descending), expr_(std::move(expression)), forText_(std::move(forText)),
      for_(std::move(forExpression)), keyLength_(expr_->keyLength()) {}

void TagIndex::build(const uint8_t* records, long count, uint16_t recordLength) {
    build(count, recordLength,
          [records, recordLength](long first, long) { return records + size_t(first) * recordLength; });
}

void TagIndex::build(long count, uint16_t recordLength, const RecordBlocks& records) {
    constexpr long kBlock = 4096;
    const size_t n = static_cast<size_t>(count);
    const uint16_t kl = keyLength_;
    std::vector<uint8_t> raw;
    reserveLarge(raw, n * kl);
    raw.resize(n * kl);
    // The entries and the sort's scratch space in one block: fewer, larger pages.
    std::vector<Entry> entries;
    reserveLarge(entries, 2 * n);
    entries.resize(2 * n);
    Entry* order = entries.data();
    size_t held = 0;
    const uint8_t* block = nullptr;
    for (size_t i = 0; i < n; ++i) {
        if (i % kBlock == 0) block = records(long(i), std::min<long>(kBlock, long(n - i)));
        const uint8_t* record = block + (i % kBlock) * recordLength;
        if (for_ && !for_->test(record)) continue;
        uint8_t* k = raw.data() + i * kl;
        expr_->key(record, k);
        order[held++] = {prefixOf(k, kl), static_cast<uint32_t>(i)};
    }
    const uint8_t* base = raw.data();
    sortByKey(order, order + held, order + n, base, kl, 0);
    keys_.clear();
    recnos_.clear();
    reserveLarge(keys_, n * kl);
    reserveLarge(recnos_, n);
    const uint8_t* previous = nullptr;
    for (const Entry& e : std::span(order, held)) {
        const uint8_t* k = base + size_t(e.index) * kl;
        if (unique_ && previous && std::memcmp(previous, k, kl) == 0) continue;
        keys_.insert(keys_.end(), k, k + kl);
        recnos_.push_back(e.index + 1);
        previous = k;
    }
    // A unique tag may keep far fewer entries than there are records: give that room back.
    if (keys_.size() < keys_.capacity() / 2) {
        keys_.shrink_to_fit();
        recnos_.shrink_to_fit();
    }
    built_ = true;
}

void TagIndex::assign(std::vector<uint8_t> keys, std::vector<uint32_t> recnos) {
    keys_ = std::move(keys);
    recnos_ = std::move(recnos);
    built_ = true;
}

bool TagIndex::keyOf(const uint8_t* record, uint8_t* key) const {
    if (!holds(record)) return false;
    expr_->key(record, key);
    return true;
}

long TagIndex::lowerBound(const uint8_t* key, uint32_t recno) const {
    long lo = 0, hi = size();
    while (lo < hi) {
        long mid = (lo + hi) / 2;
        int c = std::memcmp(keyAt(mid), key, keyLength_);
        if (c < 0 || (c == 0 && recnoAt(mid) < recno))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TagIndex::update(const uint8_t* oldRecord, const uint8_t* newRecord, uint32_t recno) {
    if (!built_) return true;
    if (unique_) {
        // Which record holds a key depends on the others; a rebuild on next use settles it.
        built_ = false;
        return true;
    }
    std::array<uint8_t, kMaxKeyLength> oldKey{}, newKey{};
    const bool wasHeld = oldRecord && holds(oldRecord), isHeld = holds(newRecord);
    if (wasHeld) expr_->key(oldRecord, oldKey.data());
    if (isHeld) expr_->key(newRecord, newKey.data());
    if (wasHeld == isHeld && (!isHeld || std::memcmp(oldKey.data(), newKey.data(), keyLength_) == 0))
        return false;
    if (wasHeld) {
        long at = lowerBound(oldKey.data(), recno);
        if (at < size() && recnoAt(at) == recno) {
            keys_.erase(keys_.begin() + at * keyLength_, keys_.begin() + (at + 1) * keyLength_);
            recnos_.erase(recnos_.begin() + at);
        }
    }
    if (isHeld) {
        long at = lowerBound(newKey.data(), recno);
        keys_.insert(keys_.begin() + at * keyLength_, newKey.data(), newKey.data() + keyLength_);
        recnos_.insert(recnos_.begin() + at, recno);
    }
    return true;
}

cdx::Tag TagIndex::toCdx() const {
    cdx::Tag t;
    t.name = name_;
    t.expression = expressionText_;
    t.unique = unique_;
    t.descending = descending_;
    t.forExpression = forText_;
    t.keyType = expr_->keyType();
    t.keyLength = keyLength_;
    reserveLarge(t.keys, keys_.size());
    t.keys.assign(keys_.begin(), keys_.end());
    reserveLarge(t.recnos, recnos_.size());
    t.recnos.assign(recnos_.begin(), recnos_.end());
    return t;
}

bool TagIndex::sameEntries(const cdx::Tag& tag) const {
    return tag.expression == expressionText_ && tag.unique == unique_ && tag.descending == descending_ &&
           tag.keyLength == keyLength_ && tag.forExpression == forText_ && tag.recnos == recnos_ &&
           tag.keys == keys_;
}

} // namespace qv::engine
