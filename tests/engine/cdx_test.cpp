// FoxPro .CDX images: write/read round trips, the file layout, hostile input, and a cross-check with
// Perl XBase (index_dump and a DBF cursor through the index) on a DBF + CDX pair written here.
#include "engine/cdx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cdx = qv::engine::cdx;
using qv::engine::EngineError;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint32_t le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// FoxPro's 8-byte numeric key (own copy here: expression.cpp is another module). Big-endian IEEE double,
// sign bit set for positive numbers, all bits inverted for negative ones.
Bytes numericKey(double v) {
    if (v == 0) v = 0; // no negative zero
    uint64_t b;
    std::memcpy(&b, &v, 8);
    b = (b >> 63) ? ~b : (b | (uint64_t(1) << 63));
    Bytes out(8);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
    return out;
}

Bytes text(const std::string& s, size_t width) {
    Bytes b(width, ' ');
    std::memcpy(b.data(), s.data(), std::min(width, s.size()));
    return b;
}

struct Entry {
    Bytes key;
    uint32_t recno;
};

// A tag from unsorted entries (sorted here by key bytes, then record number, as the engine hands them).
cdx::Tag makeTag(const std::string& name, const std::string& expr, char type, uint16_t len,
                 std::vector<Entry> entries, bool unique = false, bool descending = false) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    cdx::Tag t;
    t.name = name;
    t.expression = expr;
    t.keyType = type;
    t.keyLength = len;
    t.unique = unique;
    t.descending = descending;
    for (const Entry& e : entries) {
        EXPECT_EQ(e.key.size(), len);
        t.keys.insert(t.keys.end(), e.key.begin(), e.key.end());
        t.recnos.push_back(e.recno);
    }
    return t;
}

std::vector<cdx::Tag> readBack(const Bytes& image, const std::vector<cdx::Tag>& written) {
    std::map<std::string, char> types;
    for (const cdx::Tag& t : written)
        types[t.expression] = t.keyType;
    return cdx::read(image.data(), image.size(), [&](const std::string& e) {
        auto it = types.find(e);
        return it == types.end() ? 'C' : it->second;
    });
}

void expectSameTags(std::vector<cdx::Tag> written, const std::vector<cdx::Tag>& got) {
    // The directory lists tags by name.
    std::sort(written.begin(), written.end(),
              [](const cdx::Tag& a, const cdx::Tag& b) { return a.name < b.name; });
    ASSERT_EQ(got.size(), written.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("tag " + written[i].name);
        EXPECT_EQ(got[i].name, written[i].name);
        EXPECT_EQ(got[i].expression, written[i].expression);
        EXPECT_EQ(got[i].forExpression, written[i].forExpression);
        EXPECT_EQ(got[i].unique, written[i].unique);
        EXPECT_EQ(got[i].descending, written[i].descending);
        EXPECT_EQ(got[i].keyType, written[i].keyType);
        EXPECT_EQ(got[i].keyLength, written[i].keyLength);
        EXPECT_EQ(got[i].recnos, written[i].recnos);
        EXPECT_TRUE(got[i].keys == written[i].keys);
    }
}

// Depth of a tag's tree, following the first child of each interior page.
int treeDepth(const Bytes& image, uint32_t tagHeader) {
    uint32_t page = le32(&image[tagHeader]);
    int depth = 1;
    while (!(le16(&image[page]) & 2)) {
        page = be32(&image[page + 12 + le16(&image[tagHeader + 12])] + 4);
        ++depth;
    }
    return depth;
}

std::string randomWord(std::mt19937& rng, size_t maxLen) {
    static const char* stems[] = {"SMITH", "SMITHSON", "SCHMIDT", "JONES", "JOHNSON", "ADAMS", "", "A", "Z"};
    std::string s = stems[rng() % 9];
    size_t extra = rng() % 8;
    for (size_t i = 0; i < extra && s.size() < maxLen; ++i)
        s += static_cast<char>('A' + rng() % 26);
    if (s.size() > maxLen) s.resize(maxLen);
    return s;
}

std::vector<cdx::Tag> bigTag(size_t count, uint16_t len, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string s = randomWord(rng, len) + " " + std::to_string(rng() % 1000);
        entries.push_back({text(s, len), static_cast<uint32_t>(i + 1)});
    }
    return {makeTag("BIG", "UPPER(LAST)+FIRST", 'C', len, std::move(entries))};
}

struct RoundTripCase {
    std::string name;
    std::function<std::vector<cdx::Tag>()> make;
    int minDepth = 1; // of the first tag by name, in a one-tag file
};
// The case's name in test names and failures, not its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    cases.push_back({"EmptyTag", [] { return std::vector{makeTag("EMPTY", "NAME", 'C', 10, {})}; }});
    cases.push_back({"OneKey", [] {
                         return std::vector{makeTag("NAME", "NAME", 'C', 10, {{text("SMITH", 10), 7}})};
                     }});
    cases.push_back({"SharedPrefixesAndTrailingBlanks", [] {
                         std::vector<Entry> e = {
                             {text("", 12), 3},
                             {text("", 12), 1},
                             {text("A", 12), 2},
                             {text("A B", 12), 4},
                             {text("AB", 12), 5},
                             {text("AB C", 12), 6},
                             {text("ABC", 12), 8},
                             {text("ABC", 12), 7},
                             {text("ABCDEFGHIJKL", 12), 9},
                             {text("ABCDEFGHIJKM", 12), 10},
                             {text(" LEADING", 12), 11},
                             {text("AB  X", 12), 12},
                             {Bytes{'N', 'U', 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13},
                             {text("~~~~~~~~~~~~", 12), 14},
                             {Bytes{0xE4, 0xF6, 0xFC, ' ', 0xC4, ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 15},
                         };
                         // Hundreds of equal blank keys: pages of nothing but entries.
                         for (uint32_t r = 100; r < 700; ++r)
                             e.push_back({text("", 12), r});
                         for (uint32_t r = 700; r < 1300; ++r)
                             e.push_back({text("SAME KEY", 12), r});
                         return std::vector{makeTag("PREFIX", "LEFT(NAME,12)", 'C', 12, std::move(e))};
                     }});
    cases.push_back({"HundredThousandKeys", [] { return bigTag(100000, 31, 1); }, 3});
    cases.push_back({"UniqueAndDescending", [] {
                         std::vector<Entry> e;
                         for (uint32_t r = 1; r <= 500; ++r)
                             e.push_back({text("K" + std::to_string(r * 7919 % 1000), 6), r});
                         std::vector<Entry> u;
                         for (uint32_t r = 1; r <= 300; ++r)
                             u.push_back({text("U" + std::to_string(r), 6), r});
                         return std::vector{makeTag("DESC", "CODE", 'C', 6, e, false, true),
                                            makeTag("UNIQ", "UCODE", 'C', 6, u, true, false),
                                            makeTag("BOTH", "BCODE", 'C', 6, u, true, true)};
                     }});
    cases.push_back({"NumericDateLogicalKeys", [] {
                         std::vector<Entry> n;
                         const double values[] = {0,      -0.5,    0.5, 1e10, -1e10, 3,      3, 3,
                                                  123.45, -123.45, 1,   2,    4,     1e-300, -7};
                         uint32_t r = 1;
                         for (double v : values)
                             n.push_back({numericKey(v), r++});
                         for (int i = 0; i < 2000; ++i)
                             n.push_back({numericKey(std::floor(i / 3.0) * 0.25), r++});
                         std::vector<Entry> d;
                         for (uint32_t i = 0; i < 1000; ++i)
                             d.push_back({numericKey(2451545.0 + (i * 37) % 400), i + 1});
                         d.push_back({numericKey(0), 1001}); // empty date
                         std::vector<Entry> l;
                         for (uint32_t i = 1; i <= 700; ++i)
                             l.push_back({Bytes{static_cast<uint8_t>(i % 3 ? 'T' : 'F')}, i});
                         return std::vector{makeTag("AMOUNT", "AMOUNT", 'N', 8, n),
                                            makeTag("BORN", "BORN", 'D', 8, d),
                                            makeTag("ACTIVE", "ACTIVE", 'L', 1, l)};
                     }});
    cases.push_back({"SeveralTags", [] {
                         std::vector<cdx::Tag> tags;
                         const char* names[] = {"ZED", "A", "MIDDLE", "TENCHARSXX", "B_2", "CITY", "AA", "Q"};
                         uint32_t seed = 10;
                         for (const char* name : names) {
                             std::mt19937 rng(seed++);
                             std::vector<Entry> e;
                             size_t count = rng() % 3000;
                             for (size_t i = 0; i < count; ++i)
                                 e.push_back({text(randomWord(rng, 15), 15), uint32_t(i + 1)});
                             tags.push_back(
                                 makeTag(name, std::string("FIELD_") + name, 'C', 15, std::move(e)));
                         }
                         tags[2].forExpression = "!DELETED()";
                         return tags;
                     }});
    cases.push_back({"ManyTagsMultiLevelDirectory", [] {
                         std::vector<cdx::Tag> tags;
                         for (int i = 0; i < 400; ++i) {
                             std::vector<Entry> e;
                             for (uint32_t r = 1; r <= static_cast<uint32_t>(i % 5) * 40; ++r)
                                 e.push_back({text(std::to_string(r * 31 % 97), 4), r});
                             char name[16];
                             std::snprintf(name, sizeof name, "T%03d", (i * 7) % 400);
                             tags.push_back(makeTag(name, name, 'C', 4, std::move(e)));
                         }
                         return tags;
                     }});
    cases.push_back({"LargeRecordNumbers", [] {
                         std::vector<Entry> a, b, c;
                         const uint32_t recnos[] = {1,          255,
                                                    256,        16383,
                                                    16384,      65535,
                                                    65536,      (1u << 22) - 1,
                                                    1u << 22,   (1u << 24) + 5,
                                                    1u << 30,   0x7FFFFFFF,
                                                    0xFFFFFFFE, 0xFFFFFFFF};
                         uint32_t k = 0;
                         for (uint32_t r : recnos) {
                             a.push_back({Bytes{static_cast<uint8_t>('A' + k % 3)}, r});
                             b.push_back({text(std::to_string(k % 4), 240), r});
                             c.push_back({text("KEY" + std::to_string(k % 5), 31), r});
                             ++k;
                         }
                         for (uint32_t r = 0; r < 3000; ++r)
                             a.push_back({Bytes{'Z'}, 0x10000000u + r * 1000003u});
                         return std::vector{makeTag("ONEBYTE", "F1", 'C', 1, a),
                                            makeTag("WIDE", "F240", 'C', 240, b),
                                            makeTag("MID", "F31", 'C', 31, c)};
                     }});
    cases.push_back({"MaximumKeyLength",
                     [] {
                         std::vector<Entry> e;
                         for (uint32_t r = 1; r <= 400; ++r)
                             e.push_back({text(std::string(r % 240, 'X') + "Y", 240), r});
                         return std::vector{makeTag("LONGKEY", "MEMOLINE", 'C', 240, std::move(e))};
                     },
                     3});
    return cases;
}

class CdxRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CdxRoundTrip, ReadsBackWhatWasWritten) {
    std::vector<cdx::Tag> tags = GetParam().make();
    Bytes image = cdx::write(tags);
    ASSERT_EQ(image.size() % 512, 0u);
    std::vector<cdx::Tag> got = readBack(image, tags);
    expectSameTags(tags, got);
    if (tags.size() == 1) {
        EXPECT_GE(treeDepth(image, 1536), GetParam().minDepth);
    }
    // Writing what was read gives the same bytes.
    std::vector<cdx::Tag> again = got;
    EXPECT_TRUE(cdx::write(again) == image);
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(Cdx, HeaderLayout) {
    std::vector<cdx::Tag> tags = {
        makeTag("NAME", "UPPER(NAME)", 'C', 10, {{text("B", 10), 2}, {text("A", 10), 1}}, true, true)};
    Bytes img = cdx::write(tags);
    ASSERT_EQ(img.size(), 1024u + 512 + 1024 + 512);
    // Tag directory header.
    EXPECT_EQ(le32(&img[0]), 1024u);       // root
    EXPECT_EQ(le32(&img[4]), 0xFFFFFFFFu); // no free list
    EXPECT_EQ(le16(&img[12]), 10u);        // key length
    EXPECT_EQ(img[14], 0xE0);              // compact, compound, structure
    EXPECT_EQ(img[15], 1);
    // Its root: a root leaf with one entry, the name and the tag header's offset.
    EXPECT_EQ(le16(&img[1024]), 3u);
    EXPECT_EQ(le16(&img[1024 + 2]), 1u);
    EXPECT_EQ(le32(&img[1024 + 4]), 0xFFFFFFFFu);
    EXPECT_EQ(le32(&img[1024 + 8]), 0xFFFFFFFFu);
    EXPECT_EQ(img[1024 + 23], 3);                     // bytes per entry
    EXPECT_EQ(le32(&img[1024 + 24]) & 0xFFFF, 1536u); // recno field: 16 bits for 10-byte keys
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[1536 - 4]), 4), "NAME"); // blanks trimmed
    // The tag's header.
    const uint8_t* h = &img[1536];
    EXPECT_EQ(le32(h), 2560u);
    EXPECT_EQ(le16(h + 12), 10u);
    EXPECT_EQ(h[14], 0x61);        // compact, compound, unique
    EXPECT_EQ(le16(h + 502), 1u);  // descending
    EXPECT_EQ(le16(h + 506), 1u);  // FOR pool: just the NUL
    EXPECT_EQ(le16(h + 510), 12u); // key pool: "UPPER(NAME)" and NUL
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 512)), "UPPER(NAME)");
    // Descending tags are stored ascending.
    const uint8_t* leaf = &img[2560];
    EXPECT_EQ(le16(leaf), 3u);
    EXPECT_EQ(le16(leaf + 2), 2u);
    EXPECT_EQ(leaf[511], 'A');
    EXPECT_EQ(le32(leaf + 24) & 0x3FFF, 1u);
}

TEST(Cdx, EmptyFileOfTags) {
    Bytes img = cdx::write({});
    EXPECT_EQ(img.size(), 1536u);
    EXPECT_TRUE(cdx::read(img.data(), img.size(), [](const std::string&) { return 'C'; }).empty());
}

TEST(Cdx, WriteRejectsBadTags) {
    auto good = [] { return makeTag("T", "X", 'C', 3, {{text("A", 3), 1}, {text("B", 3), 2}}); };
    auto expectReject = [](cdx::Tag t) { EXPECT_THROW(cdx::write({std::move(t)}), EngineError); };
    cdx::Tag t = good();
    std::swap(t.recnos[0], t.recnos[1]);
    std::swap_ranges(t.keys.begin(), t.keys.begin() + 3, t.keys.begin() + 3);
    expectReject(t); // keys descending
    t = good();
    t.name = "ELEVENCHARS";
    expectReject(t);
    t = good();
    t.name = "";
    expectReject(t);
    t = good();
    t.keys.pop_back();
    expectReject(t);
    t = good();
    t.keyLength = 0;
    t.keys.clear();
    t.recnos.clear();
    expectReject(t);
    t = makeTag("T", "X", 'C', 3, {{text("A", 3), 1}, {text("A", 3), 2}}, true);
    expectReject(t); // duplicate in unique tag
    t = good();
    t.expression = std::string(600, 'X');
    expectReject(t);
    EXPECT_THROW(cdx::write({good(), good()}), EngineError); // duplicate names
}

// ------------------------------------------------------------------------------------------------
// Hostile input

Bytes sampleImage() {
    std::vector<cdx::Tag> tags = bigTag(1500, 20, 3);
    tags.push_back(makeTag("SMALL", "S", 'C', 4, {{text("X", 4), 1}, {text("Y", 4), 2}}));
    return cdx::write(tags);
}

char anyC(const std::string&) {
    return 'C';
}

TEST(CdxHostile, EveryTruncationThrows) {
    Bytes img = sampleImage();
    for (size_t len = 0; len < img.size(); len += 7) {
        Bytes cut(img.begin(), img.begin() + static_cast<long>(len));
        EXPECT_THROW(cdx::read(cut.data(), cut.size(), anyC), EngineError) << "length " << len;
    }
    EXPECT_THROW(cdx::read(nullptr, 0, anyC), EngineError);
}

// A damaged image either is refused or reads as tags the engine can use: whole keys, one record
// number per key, and names a tag directory can hold.
TEST(CdxHostile, CorruptedBytesAreRefusedOrReadAsUsableTags) {
    Bytes img = sampleImage();
    std::mt19937 rng(42);
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        Bytes bad = img;
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        try {
            for (const cdx::Tag& tag : cdx::read(bad.data(), bad.size(), anyC)) {
                ASSERT_GE(tag.keyLength, 1u);
                ASSERT_LE(tag.keyLength, 240u);
                ASSERT_EQ(tag.keys.size(), tag.recnos.size() * tag.keyLength);
                ASSERT_FALSE(tag.name.empty());
                ASSERT_LE(tag.name.size(), 10u);
            }
        } catch (const EngineError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 400) << "damage to pointers and layouts must be noticed";
}

TEST(CdxHostile, CyclicAndStrayPointersAreRejected) {
    std::vector<cdx::Tag> tags = bigTag(3000, 31, 4);
    Bytes img = cdx::write(tags);
    const uint32_t header = 1536, root = le32(&img[header]);
    ASSERT_EQ(le16(&img[root]) & 2, 0u) << "need an interior root";
    auto expectFault = [&](Bytes bad, const std::string& fault) {
        try {
            cdx::read(bad.data(), bad.size(), anyC);
            ADD_FAILURE() << "no error for " << fault;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
        }
    };
    auto withChild = [&](uint32_t entry, uint32_t target) {
        Bytes bad = img;
        uint8_t* p = &bad[root + 12 + entry * (31 + 8) + 31 + 4];
        p[0] = uint8_t(target >> 24), p[1] = uint8_t(target >> 16), p[2] = uint8_t(target >> 8),
        p[3] = uint8_t(target);
        return bad;
    };
    expectFault(withChild(0, root), "bad page pointer"); // the root as its own child
    expectFault(withChild(1, be32(&img[root + 12 + 31 + 4])), "bad page pointer"); // a child twice
    expectFault(withChild(0, header), "bad page pointer");                         // the tag's own header
    expectFault(withChild(0, 0), "bad page pointer");                              // the directory header
    expectFault(withChild(0, 1000), "bad page pointer");                           // misaligned
    expectFault(withChild(0, 0xFFFFFFFF), "bad page pointer");                     // none
    expectFault(withChild(0, static_cast<uint32_t>(img.size())), "truncated");
    Bytes bad = img;
    bad[root + 2] = 0xFF; // key count beyond the page
    expectFault(bad, "bad key count");
    bad = img;
    bad[le32(&img[0]) + 24] = 0; // directory entry now points at offset 0 (the directory header)
    bad[le32(&img[0]) + 25] = 0;
    expectFault(bad, "bad page pointer");
}

// ------------------------------------------------------------------------------------------------
// Cross-check with Perl XBase (libdbd-xbase-perl): index_dump and a DBF cursor through the index.

struct Person {
    std::string name;
    double amount;
};

// A minimal dBase III / FoxPro table: NAME C(20), AMOUNT N(10,2); byte 28 flags a structural CDX.
Bytes makeDbf(const std::vector<Person>& people) {
    struct Field {
        const char* name;
        char type;
        uint8_t width, decimals;
    } fields[] = {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}};
    const uint16_t recordLength = 1 + 20 + 10;
    const uint16_t headerLength = 32 + 32 * 2 + 1;
    Bytes f(headerLength, 0);
    f[0] = 0x03;
    f[1] = 125, f[2] = 1, f[3] = 15; // 2025-01-15
    const auto n = static_cast<uint32_t>(people.size());
    f[4] = uint8_t(n), f[5] = uint8_t(n >> 8), f[6] = uint8_t(n >> 16), f[7] = uint8_t(n >> 24);
    f[8] = uint8_t(headerLength), f[9] = uint8_t(headerLength >> 8);
    f[10] = uint8_t(recordLength), f[11] = uint8_t(recordLength >> 8);
    f[28] = 0x01; // structural .CDX present
    f[29] = 0x03; // code page: Windows-1252
    uint32_t offset = 1;
    for (int i = 0; i < 2; ++i) {
        uint8_t* d = &f[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = static_cast<uint8_t>(fields[i].type);
        d[12] = uint8_t(offset), d[13] = uint8_t(offset >> 8);
        d[16] = fields[i].width;
        d[17] = fields[i].decimals;
        offset += fields[i].width;
    }
    f[headerLength - 1] = 0x0D;
    for (const Person& p : people) {
        f.push_back(' ');
        Bytes name = text(p.name, 20);
        f.insert(f.end(), name.begin(), name.end());
        char num[16];
        std::snprintf(num, sizeof num, "%10.2f", p.amount);
        f.insert(f.end(), num, num + 10);
    }
    f.push_back(0x1A);
    return f;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a command (arguments passed as is, no shell); returns its standard output, or nullopt on failure.
bool run(const std::vector<std::string>& argv, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    output.clear();
    char buf[65536];
    ssize_t got;
    while ((got = ::read(fds[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string perlNumber(double v) { // Perl prints numbers with %.15g
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

class CdxPerlXBase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access("/usr/bin/index_dump", X_OK) != 0)
            GTEST_SKIP() << "index_dump (libdbd-xbase-perl) not installed";
        dir_ = std::filesystem::temp_directory_path() / ("qv_cdx_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);

        std::mt19937 rng(7);
        const char* fixed[] = {"SMITH", "JONES", "ADAMS", "SMITH", "", "O'BRIEN", "SMITHSON", "A B C"};
        for (const char* n : fixed)
            people_.push_back({n, 0});
        for (int i = 0; i < 3000; ++i)
            people_.push_back({randomWord(rng, 20), 0});
        for (size_t i = 0; i < people_.size(); ++i)
            people_[i].amount = std::round((static_cast<double>(rng() % 2000000) - 1000000.0)) / 100.0;
        people_[3].amount = 0;
        people_[4].amount = 0;

        std::vector<Entry> byName, byAmount;
        for (size_t i = 0; i < people_.size(); ++i) {
            byName.push_back({text(people_[i].name, 20), static_cast<uint32_t>(i + 1)});
            byAmount.push_back({numericKey(people_[i].amount), static_cast<uint32_t>(i + 1)});
        }
        std::vector<Entry> first; // a one-leaf tag
        for (size_t i = 0; i < 8; ++i)
            first.push_back(byName[i]);
        tags_ = {makeTag("NAME", "NAME", 'C', 20, byName), makeTag("AMOUNT", "AMOUNT", 'N', 8, byAmount),
                 makeTag("NAMEDESC", "NAME", 'C', 20, byName, false, true),
                 makeTag("FIRST", "NAME", 'C', 20, first), makeTag("NOTHING", "NAME", 'C', 20, {})};
        writeFile(dir_ / "people.dbf", makeDbf(people_));
        writeFile(dir_ / "people.cdx", cdx::write(tags_));
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    const cdx::Tag& tag(const std::string& name) const {
        for (const cdx::Tag& t : tags_)
            if (t.name == name) return t;
        throw std::runtime_error("no tag " + name);
    }
    // index_dump's lines for a tag: "KEY RECNO", key without trailing blanks (numbers printed by Perl).
    std::vector<std::string> expectedDump(const cdx::Tag& t) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < t.recnos.size(); ++i) {
            const auto* k = reinterpret_cast<const char*>(t.keys.data() + i * t.keyLength);
            std::string key;
            if (t.keyType == 'C') {
                key = rtrim(std::string(k, t.keyLength));
            } else {
                const double v = people_[t.recnos[i] - 1].amount;
                key = perlNumber(v);
            }
            out.push_back(key + " " + std::to_string(t.recnos[i]));
        }
        return out;
    }
    std::filesystem::path dir_;
    std::vector<Person> people_;
    std::vector<cdx::Tag> tags_;
};

TEST_F(CdxPerlXBase, IndexDumpListsTheTags) {
    std::string out;
    // Without --type index_dump refuses to open the file (it opens the first tag to list them).
    ASSERT_TRUE(run({"/usr/bin/index_dump", "--type=char", (dir_ / "people.cdx").string()}, out)) << out;
    EXPECT_EQ(lines(out), (std::vector<std::string>{"AMOUNT", "FIRST", "NAME", "NAMEDESC", "NOTHING"}));
}

TEST_F(CdxPerlXBase, IndexDumpListsKeysAndRecordNumbersInOurOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"NAME", "char"}, {"NAMEDESC", "char"}, {"FIRST", "char"}, {"NOTHING", "char"}, {"AMOUNT", "num"}};
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        std::string out;
        ASSERT_TRUE(run({"/usr/bin/index_dump", std::string("--type=") + type, "--tag", name,
                         (dir_ / "people.cdx").string()},
                        out))
            << out;
        // Perl XBase ignores the descending flag: it lists the stored (ascending) order like ours.
        EXPECT_EQ(lines(out), expectedDump(tag(name)));
    }
}

TEST_F(CdxPerlXBase, DbfCursorThroughTheIndexFollowsOurOrder) {
    // The key types come from the DBF's fields here, so this also checks the table we wrote.
    const std::string script =
        "use XBase; my $t = XBase->new(shift) or die XBase->errstr;"
        "my $c = $t->prepare_select_with_index([shift, shift], 'NAME', 'AMOUNT') or die $t->errstr;"
        "while (my @r = $c->fetch) { print $c->last_fetched, '|', join('|', @r), \"\\n\" }";
    for (const char* name : {"NAME", "AMOUNT"}) {
        SCOPED_TRACE(name);
        std::string out;
        ASSERT_TRUE(run({"/usr/bin/perl", "-e", script, (dir_ / "people.dbf").string(),
                         (dir_ / "people.cdx").string(), name},
                        out))
            << out;
        const cdx::Tag& t = tag(name);
        std::vector<std::string> want;
        for (uint32_t r : t.recnos) {
            const Person& p = people_[r - 1];
            char num[16];
            std::snprintf(num, sizeof num, "%.2f", p.amount);
            // XBase returns the record number 0-based, names without trailing blanks, numbers as numbers.
            want.push_back(std::to_string(r - 1) + "|" + p.name + "|" + perlNumber(std::atof(num)));
        }
        EXPECT_EQ(lines(out), want);
    }
}

} // namespace
