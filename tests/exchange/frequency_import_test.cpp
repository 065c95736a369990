/*
 * Runs frequency imports from real files in the test folder: a source is written and previewed,
 * and the preview goes with the options to the import, which fills the fixture's frequencies
 * table. The tests then compare the tally, the stored rows and what the prompter logged. Text,
 * online, Trunker and DBF sources all take these two steps in this order. Options and table are
 * fixture members, so a second import within one test meets the rows and settings the first one
 * left.
 */
#include "exchange_fixture.h"

#include "exchange/frequency_import.h"
#include "support/tables.h"

namespace qv::test {
namespace {

using exchange::FrequencySource;

struct FrequencyImport : ExchangeFixture {
    exchange::FrequencyImportOptions options;
    // Bound after the base class is constructed, so refs exists by then. The table belongs to
    // refs; this is a second name for it.
    engine::Table& f = refs.frequencies.table();

    exchange::FrequencyImportResult import(const QString& path) {
        const auto preview = exchange::previewFrequencySource(path);
        // An EXPECT, because an ASSERT cannot stand in a function that returns a value. After a
        // failed preview the import therefore still runs.
        EXPECT_TRUE(preview.read) << preview.error.toStdString();
        return exchange::ImportFrequencies(f, path, preview, options, prompter);
    }
    exchange::FrequencyImportResult importText(const std::string& bytes) {
        spit(out("freqs.txt"), bytes);
        return import(out("freqs.txt"));
    }
    // Walks the records by number from 1, so the list comes in stored order. The table is left on
    // the last record, which is why the tests call GoTo before they read a field.
    std::vector<std::string> frequencies() {
        std::vector<std::string> out;
        for (long r = 1; r <= f.RecCount(); ++r) {
            f.GoTo(r);
            out.push_back(f.getString("Frequency"));
        }
        return out;
    }
};

TEST_F(FrequencyImport, TextLinesPassTheLimitsDuplicateAndMutualAidTests) {
    // Positions are text and count columns from 1. Text that is not a number is looked up as a
    // column name in the header row.
    options.positions[exchange::FIFrequency] = "1";
    options.positions[exchange::FIChannel] = "2";
    options.positions[exchange::FINotes] = "3";
    options.system = "Metro";
    options.callSign = "WPXX";
    // Of the eight data lines, 850.0000, 851.0125 and 999.9999 are stored, the two repeats of
    // 850.0000 are duplicates, and 866.0125, 849.9875 and 1000.0000 are left out: 3 + 2 + 3 = 8.
    // Both edge values pass, while 849.9875 and 1000.0000 just outside them do not.
    const auto r = importText("Frequency,Ch,Notes\r\n" // the header row names the columns
                              "850.0000,1,low edge\r\n"
                              "850.0000,2,repeat\r\n" // same as the line before
                              "851.0125,,no channel\r\n"
                              "850.0000,4,again\r\n" // not consecutive, but stored already
                              "866.0125,5,mutual aid\r\n"
                              "849.9875,6,below\r\n"
                              "1000.0000,7,above\r\n"
                              "999.9999,8,high edge\r\n");
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.tally.headerUsed);
    EXPECT_EQ(r.posted, 3);
    EXPECT_EQ(r.tally.duplicates, 2);
    EXPECT_EQ(r.tally.leftOut, 3);
    EXPECT_EQ(frequencies(), (std::vector<std::string>{"850.0000", "851.0125", "999.9999"}));
    f.GoTo(2);
    EXPECT_EQ(f.getString("Channel"), ""); // empty: left empty
    EXPECT_EQ(f.getString("Notes"), "no channel");
    EXPECT_EQ(f.getString("System"), "Metro");
    EXPECT_EQ(f.getString("CallSign"), "WPXX");
    EXPECT_TRUE(prompter.log.isEmpty()); // the mutual-aid question never comes up on this path

    // A repeat anywhere is a duplicate, with Avoid Duplicates or without; --update replaces it.
    options.avoidDuplicates = false;
    auto again = importText("851.5,1,a\r\n851.5,2,b\r\n");
    EXPECT_EQ(again.posted, 1);
    EXPECT_EQ(again.tally.duplicates, 1);
    options.run.update = true;
    again = importText("851.5,9,c\r\n");
    EXPECT_EQ(again.tally.updated, 1);
    // 851.5 was stored fourth, with channel 1, since the line with channel 2 counted as a
    // duplicate. The update must turn that 1 into 9.
    f.GoTo(f.RecCount());
    EXPECT_EQ(f.getString("Channel"), "9");
}

TEST_F(FrequencyImport, BadRowsAndAMissingSystemAddNothing) {
    options.positions[exchange::FIFrequency] = "1";
    options.positions[exchange::FIChannel] = "2";
    options.system = "Metro";
    struct Case {
        std::string bytes;
        QString system;
        const char* message;
    } cases[] = {
        {"851.0125,1\r\n851.5,x\r\n", "Metro", "Line 2, Channel: 'x' is not a whole number"},
        {"851.0125,1\r\nabc,2\r\n", "Metro", "Line 2, Frequency: 'abc' is not a frequency in MHz"},
        {"851.0125,1\r\n", "", "Please enter a System name."},
        {"851.0125,1\r\n", "***ALL***", "Please enter a System name."},
    };
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first NUL and hold one byte.
    spit(out("bin.csv"), std::string("\x03\x00\x01\x00", 4));
    const auto binary = exchange::previewFrequencySource(out("bin.csv"));
    EXPECT_FALSE(binary.read);
    EXPECT_TRUE(binary.error.contains("NUL bytes")) << binary.error.toStdString();
    for (const auto& c : cases) {
        options.system = c.system;
        // Emptied for each case so that the count of messages below belongs to this import alone.
        prompter.log.clear();
        const auto r = importText(c.bytes);
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.error.contains(c.message)) << r.error.toStdString();
        EXPECT_EQ(f.RecCount(), 0);
        EXPECT_EQ(prompter.log.filter("message: ").size(), 1);
    }
}

TEST_F(FrequencyImport, WithoutAFrequencyPositionNothingPassesTheDefaultLimits) {
    // With no column for the frequency, both rows fail the limits test, and the first line is
    // counted as data, not as a header.
    options.positions[exchange::FINotes] = "1";
    options.system = "Metro";
    const auto r = importText("a\r\nb\r\n");
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(r.tally.leftOut, 2); // counted, not dropped without a word
    EXPECT_EQ(f.RecCount(), 0);
    options.positions[exchange::FINotes] = "x";
    const auto bad = importText("a\r\n");
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.error, "Notes is mapped to the column 'x', which the file's header row does not name (it "
                         "names 'a').");
}

TEST_F(FrequencyImport, TheOnlineLayoutIsReadByItsHeader) {
    options.onlinePreset = true;
    options.system = "Harbor";
    // 453.2500 and 155.1150 lie below the default lower limit, which the first test shows to
    // refuse 849.9875, so the limit is lowered for this layout.
    options.minText = "0";
    const auto r = importText("Frequency Output,Input Frequency,PL Tone,Alpha Tag,Description,Mode,Tag\r\n"
                              "453.2500,458.2500,CSQ,HRBR OPS,\"Harbor Ops, Main\",FMN,Public Works\r\n"
                              "155.1150,,127.3 PL,HRBR ALT,Alternate,FM,Public Works\r\n");
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(frequencies(), (std::vector<std::string>{"453.2500", "155.1150"}));
    f.GoTo(1);
    // Description goes to Notes and Alpha Tag to Location. The quoted comma stays inside the value
    // here, whereas SplitField cuts at a delimiter even between quotes.
    EXPECT_EQ(f.getString("Notes"), "Harbor Ops, Main");
    EXPECT_EQ(f.getString("Location"), "HRBR OPS");
    EXPECT_EQ(f.getString("System"), "Harbor");
}

TEST_F(FrequencyImport, TrunkerListsAreRecognisedByLineTwoOrFourAndTakenWhole) {
    spit(out("t2.lst"), "header\r\n d 851.0125\r\nc  866.0125\r\n  v852.0000\r\n");
    auto p = exchange::previewFrequencySource(out("t2.lst"));
    EXPECT_EQ(p.source, FrequencySource::Trunker31);
    EXPECT_EQ(p.firstFrequencyLine, 2);
    EXPECT_EQ(p.items, QStringList{"Trunker31 File"});

    options.system = "Metro";
    // 866.0125 raises a question on this path. The delimited text import leaves the same frequency
    // out without asking.
    prompter.defaultAnswer = true; // "add it anyway?" for the mutual-aid line
    auto r = import(out("t2.lst"));
    EXPECT_EQ(r.posted, 3);
    EXPECT_EQ(frequencies(), (std::vector<std::string>{"851.0125", "866.0125", "852.0000"}));
    f.GoTo(1);
    EXPECT_TRUE(f.getBool("Control"));
    // The characters before the frequency become the note; the leading blank is kept and the
    // trailing one is not.
    EXPECT_EQ(f.getString("Notes"), " d");
    EXPECT_TRUE(prompter.log.filter("mutual aid").size() == 1);

    spit(out("t4.lst"), "title\r\nsome text\r\nmore text\r\n  v853.0000\r\n");
    p = exchange::previewFrequencySource(out("t4.lst"));
    EXPECT_EQ(p.firstFrequencyLine, 4);
    // The three rows of the first list are still stored, so the new row is measured against this
    // count.
    const long before = f.RecCount();
    EXPECT_EQ(import(out("t4.lst")).posted, 1);
    EXPECT_EQ(f.RecCount(), before + 1);

    spit(out("plain.txt"), "851.0125\tA\r\n");
    p = exchange::previewFrequencySource(out("plain.txt"));
    EXPECT_EQ(p.source, FrequencySource::Text);
    EXPECT_EQ(p.delimiter, '\t');
    EXPECT_EQ(p.items, (QStringList{"851.0125", "A"}));
    // The helper also expects the preview to succeed, so an empty file counts as readable and
    // simply posts nothing.
    spit(out("empty.txt"), "");
    options.system = "Metro";
    EXPECT_EQ(import(out("empty.txt")).posted, 0);
}

TEST_F(FrequencyImport, ADbfTableIsMappedByItsFieldNames) {
    const std::string path = dir.file("OTHER.DBF");
    // FREQ stands before FREQUENCY to show that the mapping wants the whole name: position 2 is
    // expected, not 1. The lower-case location is matched as well and is listed in capitals.
    test::createTable(
        path,
        {{"FREQ", 'C', 10, 0}, {"FREQUENCY", 'N', 10, 4}, {"location", 'C', 30, 0}, {"CHANNEL", 'N', 4, 0}});
    {
        // The inner block destroys src before the preview opens the same file.
        engine::Table src;
        src.setPath(path);
        src.open();
        test::appendRows(src, {{{"FREQUENCY", "851.0125"}, {"location", "Hill"}, {"CHANNEL", "3"}},
                               {{"FREQUENCY", "866.5125"}, {"location", "mutual aid"}},
                               {{"FREQUENCY", "852.25"}, {"location", "Valley"}}});
    }
    const auto p = exchange::previewFrequencySource(QString::fromStdString(path));
    ASSERT_EQ(p.source, FrequencySource::Dbf);
    EXPECT_EQ(p.items, (QStringList{"FREQ", "FREQUENCY", "LOCATION", "CHANNEL"}));
    EXPECT_EQ(p.positions[exchange::FIFrequency], "2");
    EXPECT_EQ(p.positions[exchange::FILocation], "3");
    EXPECT_EQ(p.positions[exchange::FIChannel], "4");
    EXPECT_EQ(p.positions[exchange::FISystem], "");
    // The preview only proposes positions; the import gets them through the options. This is why
    // the test previews first and calls the import itself instead of using the helper.
    options.positions = p.positions;
    options.system = "County";
    const auto r = exchange::ImportFrequencies(f, QString::fromStdString(path), p, options, prompter);
    EXPECT_EQ(r.posted, 2);
    // 866.5125 is the row not posted, and 852.25 comes back with four decimals.
    EXPECT_EQ(frequencies(), (std::vector<std::string>{"851.0125", "852.2500"}));
    f.GoTo(1);
    EXPECT_EQ(f.getString("Location"), "Hill");
    EXPECT_EQ(f.getString("Channel"), "3");
    EXPECT_EQ(f.getString("System"), "County");
}

} // namespace
} // namespace qv::test
