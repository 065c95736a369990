// TagIndex::build sorts keys 8 bytes at a time; these check its order against a plain whole-key
// sort where that is easiest to get wrong: keys sharing long beginnings, lengths around multiples
// of 8, equal keys and unique tags.
#include "engine/expression.h"
#include "engine/table_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using qv::engine::Expression;
using qv::engine::FieldDef;
using qv::engine::FieldList;
using qv::engine::TagIndex;

struct Expected {
    std::vector<uint32_t> recnos;
    std::vector<uint8_t> keys;
};

// Records of one C field; byte 0 of each is the deletion flag.
Expected reference(const std::vector<uint8_t>& records, size_t recordLength, size_t width, bool unique) {
    const size_t n = records.size() / recordLength;
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    auto key = [&](uint32_t i) { return records.data() + i * recordLength + 1; };
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return std::memcmp(key(a), key(b), width) < 0; });
    Expected e;
    for (uint32_t i : order) {
        if (unique && !e.recnos.empty() &&
            std::memcmp(e.keys.data() + e.keys.size() - width, key(i), width) == 0)
            continue;
        e.recnos.push_back(i + 1);
        e.keys.insert(e.keys.end(), key(i), key(i) + width);
    }
    return e;
}

// A table of one character field K, right after the deletion flag.
FieldList oneField(size_t width) {
    FieldDef f;
    f.name.assign(1, 'K');
    f.type = 'C';
    f.width = static_cast<uint8_t>(width);
    f.offset = 1;
    return {f};
}

void checkWidth(size_t width) {
    SCOPED_TRACE("key width " + std::to_string(width));
    const FieldList fields = oneField(width);
    const size_t recordLength = width + 1;
    // A shared beginning, then few distinct bytes at every position, so ties reach every 8-byte
    // slice and many whole keys repeat.
    uint64_t state = 12345;
    std::vector<uint8_t> records;
    for (int r = 0; r < 3000; ++r) {
        records.push_back(' ');
        for (size_t i = 0; i < width; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const uint8_t spread = i < width / 2 ? 1 : 3;
            records.push_back(static_cast<uint8_t>('A' + (state >> 60) % (spread + (i == width - 1) * 200)));
        }
    }
    for (bool unique : {false, true}) {
        TagIndex tag("T", "K", unique, false, Expression::parse("K", fields));
        tag.build(records.data(), long(records.size() / recordLength), uint16_t(recordLength));
        const Expected want = reference(records, recordLength, width, unique);
        ASSERT_EQ(tag.size(), long(want.recnos.size())) << (unique ? "unique" : "plain");
        for (long i = 0; i < tag.size(); ++i) {
            ASSERT_EQ(tag.recnoAt(i), want.recnos[size_t(i)])
                << "entry " << i << (unique ? " unique" : " plain");
            ASSERT_EQ(std::memcmp(tag.keyAt(i), want.keys.data() + size_t(i) * width, width), 0)
                << "entry " << i;
        }
    }
}

TEST(TagSort, MatchesWholeKeySortAcrossSliceBoundaries) {
    for (size_t width : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u, 64u})
        checkWidth(width);
}

// Keys as bytes, not chars: the high half of the code page sorts after ASCII.
TEST(TagSort, BytesAbove127SortAfterAscii) {
    const FieldList fields = oneField(10);
    const std::vector<std::string> values = {"abcdefghi\xE9", "abcdefghiz", "abcdefghi\x80", "abcdefghia"};
    std::vector<uint8_t> records;
    for (const auto& v : values) {
        records.push_back(' ');
        records.insert(records.end(), v.begin(), v.end());
    }
    TagIndex tag("T", "K", false, false, Expression::parse("K", fields));
    tag.build(records.data(), long(values.size()), 11);
    ASSERT_EQ(tag.size(), 4);
    EXPECT_EQ(tag.recnoAt(0), 4u);
    EXPECT_EQ(tag.recnoAt(1), 2u);
    EXPECT_EQ(tag.recnoAt(2), 3u);
    EXPECT_EQ(tag.recnoAt(3), 1u);
}

} // namespace
