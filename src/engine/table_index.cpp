#include "engine/table_index.h"

#include <algorithm>
#include <cstring>

namespace qv::engine {

namespace {
uint64_t prefixOf(const uint8_t* key, uint16_t length) {
    uint64_t p = 0;
    for (int i = 0; i < 8; ++i) p = (p << 8) | (i < length ? key[i] : 0);
    return p;
}
} // namespace

TagIndex::TagIndex(std::string name, std::string expressionText, bool unique, bool descending,
                   std::unique_ptr<Expression> expression)
    : name_(std::move(name)), expressionText_(std::move(expressionText)), unique_(unique),
      descending_(descending), expr_(std::move(expression)), keyLength_(expr_->keyLength()) {}

void TagIndex::build(const uint8_t* records, long count, uint16_t recordLength) {
    const size_t n = static_cast<size_t>(count);
    const uint16_t kl = keyLength_;
    std::vector<uint8_t> raw(n * kl);
    struct Entry {
        uint64_t prefix;
        uint32_t index;
    };
    std::vector<Entry> order(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* k = raw.data() + i * kl;
        expr_->key(records + i * recordLength, k);
        order[i] = {prefixOf(k, kl), static_cast<uint32_t>(i)};
    }
    const size_t rest = kl > 8 ? kl - 8u : 0u;
    const uint8_t* base = raw.data();
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (rest) {
            int c = std::memcmp(base + size_t(a.index) * kl + 8, base + size_t(b.index) * kl + 8, rest);
            if (c) return c < 0;
        }
        return a.index < b.index;
    });
    keys_.clear();
    recnos_.clear();
    keys_.reserve(n * kl);
    recnos_.reserve(n);
    const uint8_t* previous = nullptr;
    for (const Entry& e : order) {
        const uint8_t* k = base + size_t(e.index) * kl;
        if (unique_ && previous && std::memcmp(previous, k, kl) == 0) continue;
        keys_.insert(keys_.end(), k, k + kl);
        recnos_.push_back(e.index + 1);
        previous = k;
    }
    keys_.shrink_to_fit();
    recnos_.shrink_to_fit();
    built_ = true;
}

long TagIndex::lowerBound(const uint8_t* key, uint32_t recno) const {
    long lo = 0, hi = size();
    while (lo < hi) {
        long mid = (lo + hi) / 2;
        int c = std::memcmp(keyAt(mid), key, keyLength_);
        if (c < 0 || (c == 0 && recnoAt(mid) < recno)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void TagIndex::replace(const uint8_t* oldKey, const uint8_t* newKey, uint32_t recno, bool existed) {
    if (!built_) return;
    if (unique_) {
        // Which record holds a key depends on the others; a rebuild on next use settles it.
        built_ = false;
        return;
    }
    if (existed) {
        if (std::memcmp(oldKey, newKey, keyLength_) == 0) return;
        long at = lowerBound(oldKey, recno);
        if (at < size() && recnoAt(at) == recno) {
            keys_.erase(keys_.begin() + at * keyLength_, keys_.begin() + (at + 1) * keyLength_);
            recnos_.erase(recnos_.begin() + at);
        }
    }
    long at = lowerBound(newKey, recno);
    keys_.insert(keys_.begin() + at * keyLength_, newKey, newKey + keyLength_);
    recnos_.insert(recnos_.begin() + at, recno);
}

cdx::Tag TagIndex::toCdx() const {
    cdx::Tag t;
    t.name = name_;
    t.expression = expressionText_;
    t.unique = unique_;
    t.descending = descending_;
    t.keyType = expr_->keyType();
    t.keyLength = keyLength_;
    t.keys = keys_;
    t.recnos = recnos_;
    return t;
}

bool TagIndex::sameEntries(const cdx::Tag& tag) const {
    return tag.expression == expressionText_ && tag.unique == unique_ && tag.descending == descending_ &&
           tag.keyLength == keyLength_ && tag.forExpression.empty() && tag.recnos == recnos_ &&
           tag.keys == keys_;
}

} // namespace qv::engine
