// Files that lie: what can be read safely is read and the fault named; the rest is refused with
// the file and the fault in the message. Opening or reading never writes to them.
#include "support/temp_dir.h"

#include "engine/table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace qv::engine;
using namespace qv::test;

namespace {

// NAME C 6, QTY N 4.1, DAY D 8, OK L 1: record length 20, header 32 + 4*32 + 1 = 161.
std::vector<uint8_t> goodTable() {
    // The 161 zero bytes cover the header alone; the records are appended behind it. Bytes 9 and
    // 11 stay zero because both little-endian lengths, 161 and 20, fit in their low byte.
    std::vector<uint8_t> b(161, 0);
    b[0] = 0x03;
    b[4] = 3;
    b[8] = 161;
    b[10] = 20;
    b[29] = 0x03;
    struct F {
        const char* name;
        char type;
        uint8_t width, dec;
    } fields[] = {{"NAME", 'C', 6, 0}, {"QTY", 'N', 4, 1}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    size_t pos = 32;
    // Descriptors start at 32, 64, 96 and 128, with the type at +11, the width at +16 and the
    // decimals at +17. The lies below build their offsets from this layout: 32 + 64 + 16 is the
    // width of DAY.
    for (auto& f : fields) {
        std::memcpy(&b[pos], f.name, std::strlen(f.name));
        b[pos + 11] = static_cast<uint8_t>(f.type);
        b[pos + 16] = f.width;
        b[pos + 17] = f.dec;
        pos += 32;
    }
    b[pos] = 0x0D;
    for (const char* rec : {" alpha  1.520240131T", " beta  -2.019991231F", "*gamma     20000101 "})
        b.insert(b.end(), rec, rec + 20);
    // Three records of 20 bytes end at offset 221, so this marker is the last byte of a 222-byte
    // file.
    b.push_back(0x1A);
    return b;
}

// Each entry sets exactly one of refusal and fault, and the test branches on refusal. The record
// count is compared just for entries that open.
struct Lie {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> mutate;
    const char* refusal; // substring of the error; null when the table opens with a fault
    const char* fault;   // substring of a fault when it opens
    long records;
};

} // namespace

TEST(LyingFiles, ReadWhatIsSafeRefuseTheRestNeverWrite) {
    // A record byte sits at 161 + 20 * (record - 1) + its offset, where 0 is the deletion flag and
    // NAME, QTY, DAY and OK start at 1, 7, 11 and 19. So 161 + 20 + 15 is the fifth digit of
    // record 2's date: 19991231 becomes 19999231, month 92. Cutting 11 bytes leaves 50 after the
    // header, two whole records and ten stray bytes.
    const Lie lies[] = {
        {"too short", [](auto& b) { b.resize(20); }, "too short", nullptr, 0},
        {"header length past the end",
         [](auto& b) {
             b[8] = 0xFF;
             b[9] = 0x7F;
         },
         "header length", nullptr, 0},
        {"descriptors overrun", [](auto& b) { b[160] = 'X'; }, "overrun", nullptr, 0},
        {"zero width", [](auto& b) { b[32 + 32 + 16] = 0; }, "zero width", nullptr, 0},
        {"unknown type", [](auto& b) { b[32 + 11] = 'X'; }, "unknown type", nullptr, 0},
        {"short date field",
         [](auto& b) {
             b[32 + 64 + 16] = 3; // DAY D 3, NAME widened so the record length still agrees
             // 1 + 11 + 4 + 3 + 1 is still 20, so the date width is what gets refused.
             b[32 + 16] = 11;
         },
         "of type D has width 3", nullptr, 0},
        {"record length disagrees", [](auto& b) { b[10] = 21; }, "record length", nullptr, 0},
        {"count too high", [](auto& b) { b[4] = 9; }, nullptr, "header says 9 records, 3 whole", 3},
        {"count too low", [](auto& b) { b[4] = 1; }, nullptr, "header says 1 records, 3 whole", 3},
        {"half a record", [](auto& b) { b.resize(b.size() - 11); }, nullptr, "2 whole", 2},
        {"no end marker", [](auto& b) { b.pop_back(); }, nullptr, "end-of-file marker", 3},
        {"padding after the end marker", [](auto& b) { b.resize(b.size() + 45, 0x1A); }, nullptr,
         "after the end", 3},
        {"bad number", [](auto& b) { b[161 + 7] = 'x'; }, nullptr, "record 1: bad number in QTY", 3},
        {"bad date", [](auto& b) { b[161 + 20 + 15] = '9'; }, nullptr, "record 2: invalid date in DAY", 3},
        {"bad deletion flag", [](auto& b) { b[161 + 20] = '#'; }, nullptr, "record 2: bad deletion flag", 3},
    };
    TempDir dir;
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.what);
        auto bytes = goodTable();
        lie.mutate(bytes);
        const std::string path = dir.file("LIE.DBF");
        writeBytes(path, bytes);
        Table t;
        t.setPath(path);
        if (lie.refusal) {
            try {
                t.open();
                ADD_FAILURE() << "opened";
            } catch (const EngineError& e) {
                EXPECT_NE(std::string(e.what()).find("LIE.DBF"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(lie.refusal), std::string::npos) << e.what();
            }
            EXPECT_FALSE(t.isOpen());
        } else {
            ASSERT_NO_THROW(t.open());
            // The count follows the whole records present: with 9 or 1 in the header it must still
            // be 3.
            EXPECT_EQ(t.RecCount(), lie.records);
            bool named = false;
            for (const auto& f : t.faults())
                named |= f.find(lie.fault) != std::string::npos;
            EXPECT_TRUE(named) << (t.faults().empty() ? "no fault" : t.faults()[0]);
            // Everything readable reads; the faulty value reads empty.
            t.SetDeleted(false);
            // The values are dropped: the loop passes when no read throws, not even on the damaged
            // field.
            for (t.First(); !t.Eof(); t.Next())
                for (const char* f : {"NAME", "QTY", "DAY", "OK"})
                    (void)t.getString(f);
            t.GoTo(1);
            EXPECT_EQ(t.getString("NAME"), "alpha");
            if (std::string(lie.what) == "bad number") {
                EXPECT_EQ(t.getString("QTY"), "");
            }
            if (std::string(lie.what) == "bad date") {
                t.GoTo(2);
                EXPECT_EQ(t.getString("DAY"), "");
                EXPECT_EQ(t.getString("NAME"), "beta");
            }
            if (std::string(lie.what) == "bad deletion flag") {
                t.GoTo(2);
                EXPECT_FALSE(t.Deleted());
            }
            t.SetOrder(0);
            t.QueryRecCount();
            t.close();
        }
        // Both branches end here. The bytes are the mutated image, so a header or end marker
        // repaired by open or close would show.
        EXPECT_EQ(readBytes(path), bytes) << "opening and reading wrote to the file";
    }
}

// Guards the fixture: if goodTable() had a fault of its own, the lies above could pass for the
// wrong reason.
TEST(LyingFiles, GoodFixtureReadsCleanly) {
    TempDir dir;
    writeBytes(dir.file("GOOD.DBF"), goodTable());
    Table t;
    t.setPath(dir.file("GOOD.DBF"));
    t.open();
    EXPECT_TRUE(t.faults().empty());
    // gamma carries the '*' flag, so two of the three records are visible.
    EXPECT_EQ(t.QueryRecCount(), 2);
    t.First();
    EXPECT_EQ(t.getString("QTY"), "1.5");
    EXPECT_EQ(t.getString("DAY"), "01/31/2024");
    EXPECT_TRUE(t.getBool("OK"));
}
