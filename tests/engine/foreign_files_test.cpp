// Files other xBase programs write: what this program cannot evaluate or does not own is kept as
// it was, and said so; never dropped without a word.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "engine/bytes.h"
#include "engine/cdx.h"
#include "engine/table.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv::engine;
using namespace qv::test;

namespace {

// Packs the keys end to end, each padded with blanks or cut to keyLength, so "a" with length 8
// becomes "a" and seven blanks, and entry i starts at byte i * keyLength. Nothing is sorted here:
// callers must list the entries in key order.
cdx::Tag tagOf(const char* name, const char* expression, const char* forExpression, uint16_t keyLength,
               const std::vector<std::pair<std::string, uint32_t>>& entries) {
    cdx::Tag t;
    t.name = name;
    t.expression = expression;
    t.forExpression = forExpression;
    t.keyLength = keyLength;
    for (const auto& [key, recno] : entries) {
        std::string k = key;
        k.resize(keyLength, ' ');
        t.keys.insert(t.keys.end(), k.begin(), k.end());
        t.recnos.push_back(recno);
    }
    return t;
}

// The callback answers 'C' for whatever expression it is asked about, which holds only while the
// tags in these tests have character keys.
std::vector<cdx::Tag> readIndex(const std::string& path) {
    auto bytes = readBytes(path);
    return cdx::read(bytes.data(), bytes.size(), [](const std::string&) { return 'C'; });
}

// Matches any part of a fault's text, so a test can name just the words that matter to it.
bool anyFault(const Table& t, const std::string& text) {
    for (const auto& f : t.faults())
        if (f.find(text) != std::string::npos) return true;
    return false;
}

// NAME C 8 holding "b", "a", "c"; its index file as another program left it.
std::string tableWithIndex(const TempDir& dir, const std::vector<cdx::Tag>& tags) {
    const std::string path = dir.file("OTHER.DBF");
    createTable(path, {{"NAME", 'C', 8, 0}});
    {
        Table t;
        t.setPath(path);
        t.open();
        // Record numbers follow the order of appending: b is 1, a is 2, c is 3. The name order is
        // therefore 2, 1, 3, and tags passed in must agree with that.
        appendRows(t, {{{"NAME", "b"}}, {{"NAME", "a"}}, {{"NAME", "c"}}});
    }
    writeBytes(dir.file("OTHER.CDX"), cdx::write(tags));
    auto bytes = readBytes(path);
    // Bit 0x01 of header byte 28 says the table has a structural index file. It is or-ed in so
    // that other flags in the byte stay.
    bytes[28] |= 0x01;
    writeBytes(path, bytes);
    return path;
}

} // namespace

TEST(ForeignFiles, TagsWeCannotEvaluateStayAndForConditionsAreKept) {
    TempDir dir;
    // Held in a variable because its keys and record numbers are compared with the file's after
    // the table has been changed.
    const cdx::Tag soundex = tagOf("SNDX", "SOUNDEX(NAME)", "", 4, {{"A000", 2}, {"B000", 1}, {"C000", 3}});
    const std::string path =
        tableWithIndex(dir, {tagOf("NAME", "NAME", "", 8, {{"a", 2}, {"b", 1}, {"c", 3}}), soundex,
                             tagOf("LIVE", "NAME", "!DELETED()", 8, {{"a", 2}, {"b", 1}, {"c", 3}})});
    {
        Table t;
        t.setPath(path);
        t.open();
        appendRows(t, {{{"NAME", "d"}}});
        t.GoTo(1);
        // Record 1 is deleted after record 4 was appended, so one change takes an entry out of
        // LIVE and the other adds one.
        t.Delete();
        EXPECT_TRUE(anyFault(t, "tag SNDX is kept but not kept up to date: unknown function SOUNDEX"));
        ASSERT_EQ(t.foreignTags().size(), 1u);
        EXPECT_EQ(t.foreignTags()[0].name, "SNDX");
    }
    auto tags = readIndex(dir.file("OTHER.CDX"));
    ASSERT_EQ(tags.size(), 3u) << "no tag was dropped";
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag.name);
        if (tag.name == "SNDX") {
            // Still three entries, though the table now has four records.
            EXPECT_EQ(tag.keys, soundex.keys);
            EXPECT_EQ(tag.recnos, soundex.recnos);
        } else if (tag.name == "LIVE") {
            EXPECT_EQ(tag.forExpression, "!DELETED()");
            EXPECT_EQ(tag.recnos, (std::vector<uint32_t>{2, 3, 4}))
                << "the deleted record leaves, the new one joins";
        } else {
            // NAME has no FOR condition, so deleted record 1 keeps its entry: b stays between a
            // and c, and d follows as 4.
            EXPECT_EQ(tag.recnos, (std::vector<uint32_t>{2, 1, 3, 4}));
        }
    }

    // Packing renumbers the records, which would leave the foreign tag pointing at wrong ones.
    const auto dbf = readBytes(path);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    // Pack answers 0 when it refuses and 1 when it succeeds.
    EXPECT_EQ(t.Pack(), 0);
    EXPECT_NE(t.lastError().find("SNDX"), std::string::npos) << t.lastError();
    t.close();
    // The whole file is compared, so a refused pack may not touch even the header.
    EXPECT_EQ(readBytes(path), dbf);
}

TEST(ForeignFiles, ADamagedIndexFileIsLeftAsItIsAndNamed) {
    TempDir dir;
    const std::string path =
        tableWithIndex(dir, {tagOf("NAME", "NAME", "", 8, {{"a", 2}, {"b", 1}, {"c", 3}})});
    // One repeated byte, so any write into the file would show in the later comparison.
    std::vector<uint8_t> damaged(2048, 0x5A);
    writeBytes(dir.file("OTHER.CDX"), damaged);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    appendRows(t, {{{"NAME", "d"}}});
    EXPECT_TRUE(anyFault(t, "OTHER.CDX")) << "the damage is named";
    EXPECT_TRUE(anyFault(t, "left as it is"));
    // Unlike a foreign tag, an unreadable index file does not stop the pack.
    ASSERT_EQ(t.Pack(), 1) << t.lastError();
    EXPECT_EQ(readBytes(dir.file("OTHER.CDX")), damaged);
    // Indexing is the user's choice to replace it.
    ASSERT_GT(t.IndexTag("NAME", "NAME", false, false), 0) << t.lastError();
    EXPECT_TRUE(anyFault(t, "damaged index file is replaced"));
    EXPECT_EQ(readIndex(dir.file("OTHER.CDX")).size(), 1u);
}

// A Visual FoxPro table: field flags (nullable, auto-increment with next value and step), the
// _NullFlags field and the database back-link all survive a pack byte for byte.
TEST(ForeignFiles, PackKeepsTheVisualFoxProHeaderBytesItDoesNotOwn) {
    struct F {
        const char* name;
        char type;
        uint8_t width, flags;
    } fields[] = {
        {"NAME", 'C', 10, 0}, {"ID", 'I', 4, 0x0C}, {"NOTE", 'C', 5, 0x02}, {"_NullFlags", '0', 1, 0x05}};
    // Header, four 32-byte field descriptors, the 0x0D terminator and 263 bytes for the back-link
    // make 424; a record takes 21, its deletion mark included.
    const size_t headerLength = 32 + 4 * 32 + 1 + 263, recordLength = 1 + 10 + 4 + 5 + 1;
    std::vector<uint8_t> b(headerLength, 0);
    b[0] = 0x30;
    put16(&b[8], headerLength);
    put16(&b[10], recordLength);
    b[28] = 0x04; // belongs to a database
    b[29] = 0x03;
    // Byte 0 of a record is the deletion mark, so the fields start at 1, 11, 15 and 20.
    uint32_t offset = 1;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = static_cast<uint8_t>(fields[i].type);
        put32(d + 12, offset);
        d[16] = fields[i].width;
        d[18] = fields[i].flags;
        offset += fields[i].width;
    }
    // ID is the second descriptor and starts at byte 64, which puts this value at 83 and the step
    // at 87.
    put32(&b[32 + 32 + 19], 42); // next auto-increment value
    b[32 + 32 + 23] = 3;         // step
    b[32 + 4 * 32] = 0x0D;
    std::memcpy(&b[32 + 4 * 32 + 1], "..\\DATA\\RADIO.DBC", 17);
    for (int r = 0; r < 3; ++r) {
        // Only the middle record is marked deleted, which gives the pack one record to remove.
        std::string rec = (r == 1 ? "*" : " ") + std::string("name") + std::to_string(r) + "     ";
        rec.resize(11);
        // The length 4 is passed because the literal holds zero bytes, at the first of which a
        // plain C string would end.
        rec += std::string("\x01\x00\x00\x00", 4) + "note " + std::string(1, '\0');
        b.insert(b.end(), rec.begin(), rec.end());
    }
    b.push_back(0x1A);
    put32(&b[4], 3);
    TempDir dir;
    const std::string path = dir.file("VFP.DBF");
    writeBytes(path, b);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    ASSERT_EQ(t.Pack(), 1) << t.lastError();
    t.close();
    auto packed = readBytes(path);
    // Two records remain: 424 + 42 + 1 for the end mark is 467 bytes.
    ASSERT_EQ(packed.size(), headerLength + 2 * recordLength + 1);
    EXPECT_EQ(get32(&packed[4]), 2u);
    std::memset(&packed[1], 0, 7); // date and count: the pack's to write
    std::memset(&b[1], 0, 7);
    EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + long(headerLength), b.begin()))
        << "a header byte changed";
}
