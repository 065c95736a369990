// The imports: field extraction and logical values of the text import with the record rules, and
// the Beaconlog import's bank questions (renumbering, skipping a bank, keeping its numbers).
#include "bank_fixture.h"

#include "channels/beaconlog_import.h"
#include "channels/text_import.h"
#include "core/talkgroup_file.h"

#include <fstream>

namespace qv::channels::test {
namespace {

// Field positions count from 1, and a position of 0 or past the last field gives an empty string
// instead of an error.
TEST(TextImportFields, ExtractionAndLogicals) {
    EXPECT_EQ(splitField("12,\"460.5250\",FM,,Y", 2), "460.5250");
    EXPECT_EQ(splitField("a,\"\",b", 2), "\"\"") << "two characters holding a quote stay whole";
    // The field is "x"y with its quotes. It holds a quote and is longer than two characters, so
    // the first and last characters go whatever they are, leaving x and a quote.
    EXPECT_EQ(splitField("a,\"x\"y,b", 2), "x\"") << "a longer field loses its first and last characters";
    EXPECT_EQ(splitField("a,b", 5), "");
    EXPECT_EQ(splitField("a,b", 0), "");
    // The optional third argument is a width: twelve letters are cut to ten.
    EXPECT_EQ(splitField("ABCDEFGHIJKL,b", 1, 10), "ABCDEFGHIJ");
    // An empty header entry is replaced by its position, here "2 Blank", and a long one is cut to
    // ten characters, which leaves the trailing space after "Frequency".
    EXPECT_EQ(headerFieldEntries("Ch,,Frequency Column"), (QStringList{"Ch", "2 Blank", "Frequency "}));
    for (const char* yes : {"yes", "TRUE", "t", "Y"})
        EXPECT_TRUE(importLogical(yes)) << yes;
    for (const char* no : {"1", "", "no", "F"})
        EXPECT_FALSE(importLogical(no)) << no;
}

using TextImport = BankFixture;

// Easy Add fills a row at Append and the import then writes the mapped fields over it. An unmapped
// mode stays AM, but a mapped one takes the file's value even when that is empty.
TEST_F(TextImport, FileValuesWinOverEasyAddAndUnmappedFieldsKeepIt) {
    rules.setChecked(RememberMode, true);
    easyAddMemory().mode = "AM";
    const std::string path = dir.file("in.txt");
    // The second line ends in a comma, so its third field exists and is empty; that is what makes
    // channel 13 lose the remembered AM.
    std::ofstream(path) << "12,460.525,FM\n13,461.0,\n";
    TextImportOptions numbered;
    numbered.positions[ImportFrequency] = 2;
    // With no channel column mapped, rows are numbered from here, giving 101 and 102.
    numbered.startingNumber = 101;
    EXPECT_EQ(importTextFile(table(), QString::fromStdString(path), numbered, prompter).rows, 2);
    TextImportOptions mapped;
    mapped.positions[ImportChannel] = 1;
    mapped.positions[ImportFrequency] = 2;
    mapped.positions[ImportMode] = 3;
    EXPECT_EQ(importTextFile(table(), QString::fromStdString(path), mapped, prompter).rows, 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"12 FM ", "13  ", "101 AM ", "102 AM "}));
}

struct BeaconlogImport : BankFixture {
    std::string blPath;
    void SetUp() override {
        // The base must run first, since it opens the bank file that the import writes into.
        BankFixture::SetUp();
        blPath = dir.file("BL.DBF");
        // DBF field names hold at most ten characters, hence the shortened "BankLockOu".
        const std::vector<core::FieldLayout> layout = {
            {"Mode", 'C', 3, 0},       {"Channel", 'N', 4, 0},   {"Frequency", 'N', 15, 9},
            {"Bank", 'C', 4, 0},       {"Class", 'C', 20, 0},    {"Service", 'C', 44, 0},
            {"AlphaTag", 'C', 20, 0},  {"Delay", 'L', 1, 0},     {"ChannelLoc", 'L', 1, 0},
            {"BankLockOu", 'L', 1, 0}, {"Tone", 'N', 10, 5},     {"Tape", 'L', 1, 0},
            {"Attenuate", 'L', 1, 0},  {"StepSize", 'N', 15, 9}, {"BeepAlert", 'L', 1, 0},
            {"DelayAmt", 'N', 3, 0},   {"Trunked", 'L', 1, 0}};
        ASSERT_EQ(core::createTable(blPath, layout), 0);
        // The source is filled through a separate table with no rules attached, so Easy Add and
        // packing play no part in it.
        engine::Table t;
        t.setPath(blPath);
        t.open();
        auto row = [&](const char* mode, int channel, const char* bank, const char* tag) {
            t.Append();
            t.setString("Mode", mode);
            t.setInteger("Channel", channel);
            t.setString("Bank", bank);
            t.setString("AlphaTag", tag);
            t.setFloat("Frequency", 151.0);
            t.Post();
        };
        // A BNK row opens each bank and the channels after it belong to it; the import asks its
        // question once per such row.
        row("BNK", 0, "A", "");
        row("FM", 40, "A", "A1");
        row("FM", 41, "A", "A2");
        row("BNK", 0, "B", "");
        row("FM", 60, "B", "B1");
        row("BNK", 0, "C", "");
        row("FMN", 70, "C", "C1");
    }
};

// Bank A starts at 1 and uses 1 and 2, so B is offered 3. The answer 101 puts B1 there, and C is
// offered 102 but keeps its own 70. FMN arrives as NFM.
TEST_F(BeaconlogImport, EachBankRowAsksWhereItsChannelsGo) {
    std::vector<std::pair<int, int>> asked; // last, next as shown
    int bank = 0;
    // The callback answers by changing the question it receives by reference, so what was offered
    // has to be recorded before any field is altered.
    const auto r =
        importBeaconlog(QString::fromStdString(blPath), file, rules, prompter, [&](BeaconlogBankQuestion& q) {
            asked.emplace_back(q.lastChannel, q.nextChannel);
            ++bank;
            if (bank == 2) q.nextChannel = 101;
            if (bank == 3) q.keepBeaconlogNumbers = true;
        });
    EXPECT_EQ(r.channels, 4);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {101, 102}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"1 FM A1", "2 FM A2", "70 NFM C1", "101 FM B1"}));
}

// Skipping bank A uses up no numbers: B1 still gets 1 and C1 gets 2.
TEST_F(BeaconlogImport, ASkippedBankWritesNothingAndKeepsTheCount) {
    int bank = 0;
    importBeaconlog(QString::fromStdString(blPath), file, rules, prompter, [&](BeaconlogBankQuestion& q) {
        if (++bank == 1) q.skipBank = true;
    });
    EXPECT_EQ(shown(), (std::vector<std::string>{"1 FM B1", "2 NFM C1"}));
    // A Channel Manager file is itself no Beaconlog file, and a missing file gets a different
    // message from one with the wrong layout.
    EXPECT_EQ(beaconlogLayoutProblem(path("CHFILE1.DBF")), kNotBeaconlogText);
    EXPECT_EQ(beaconlogLayoutProblem(path("NONE.DBF")), "File does not exist.");
}

} // namespace
} // namespace qv::channels::test
