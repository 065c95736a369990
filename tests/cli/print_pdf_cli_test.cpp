// quorvane-cli print-pdf: the printed reports read back with pdftotext, as a reader of the PDF sees them.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

using namespace qv::test;

namespace {

// Takes args by value, so inserting the program path in front changes only the copy; callers start
// with the subcommand. The result carries the exit code with stdout and stderr apart, and the
// tests check them separately.
ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args, input);
}

// Splits at newlines: blank lines inside the text stay as empty strings, while a final newline
// adds no extra entry. A form feed that pdftotext puts between pages stays at the head of the next
// line, where words() drops it as white space.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Words of a line, blanks between them ignored.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Each test gets its own folder holding an empty talkgroup table. The path in pdf names a file
// that does not exist until a command writes it, and the tests for refused requests depend on
// that.
struct PrintPdfCli : ::testing::Test {
    TempDir dir;
    std::string db = dir.file("QVFILE1.DBF");
    std::string pdf = dir.file("report.pdf");

    void SetUp() override {
        // Skipping or failing an assertion in SetUp keeps the test body from running, so no test
        // goes on without pdftotext or without the table.
        if (!haveProgram("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        ASSERT_EQ(cli({"tg-new", db}).code, 0);
    }
    // A failed ASSERT leaves only this helper; the calling test carries on, with the failure
    // already recorded.
    void add(const std::string& tsv) { ASSERT_EQ(cli({"tg-add", db}, tsv).code, 0); }
    // With -layout the cells of one printed row come out on one text line, which the row checks
    // need. The final "-" sends the text to stdout. The exit code is dropped, so a missing PDF
    // shows up as empty text.
    std::string text(const std::string& file, const std::string& mode = "-layout") {
        return runProcess({"/usr/bin/pdftotext", mode, file, "-"}).out;
    }
};

// 120 talkgroups: three pages of one-line rows. ID n is 1000+n, its name "Unit n", its notes "Note n".
std::string talkgroups(int count) {
    std::string tsv;
    // Bank, Channel and the flag after them vary with n so that swapped rows or columns show: n=6
    // gives bank B, channel 6 and T, while n=7 gives A, 7 and F.
    for (int n = 1; n <= count; ++n)
        tsv += "Metro\t" + std::to_string(1000 + n) + "\tUnit " + std::to_string(n) +
               "\tCity\tPolice\tPatrol\tNote " + std::to_string(n) + "\t" + (n % 2 ? "A" : "B") + "\t" +
               std::to_string(n) + "\t" + (n % 3 ? "F" : "T") + "\t03/15/2024\tTxt" + std::to_string(n) +
               "\t2.5\tT\n";
    return tsv;
}

TEST_F(PrintPdfCli, EveryRecordOnceInOrderWithItsColumns) {
    add(talkgroups(120));
    auto r = cli({"print-pdf", "--db", db, pdf, "--order", "Default"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, pdf + ": 120 records, 3 pages\n");
    const auto page = lines(text(pdf));
    std::vector<int> seen;
    int titles = 0;
    for (const auto& line : page) {
        const auto w = words(line);
        if (line.find("Quorvane for Windows Report") != std::string::npos) ++titles;
        // A printed row such as "Metro 1001 Unit 1 City Police Patrol" has exactly seven words, so
        // the size test makes the indexes below valid as well as picking out the rows.
        if (w.size() >= 7 && w[0] == "Metro") {
            EXPECT_EQ(w[2], "Unit") << line;
            // Comparing everything from the fifth word to the end also catches stray text after
            // the last column.
            EXPECT_EQ(std::vector<std::string>(w.begin() + 4, w.end()),
                      (std::vector<std::string>{"City", "Police", "Patrol"}))
                << line;
            seen.push_back(std::stoi(w[1]) - 1000);
            EXPECT_EQ(w[3], std::to_string(seen.back())) << line;
        }
    }
    EXPECT_EQ(titles, 3);
    std::vector<int> expected(120);
    for (int i = 0; i < 120; ++i)
        expected[size_t(i)] = i + 1;
    // Comparing the whole sequence catches a lost record, one printed twice at a page break and
    // one out of order.
    EXPECT_EQ(seen, expected) << "each record once, in the Default order";
    EXPECT_NE(text(pdf).find("Page 3 of 3"), std::string::npos);
    EXPECT_EQ(text(pdf).find("Note 1"), std::string::npos) << "no notes line unless asked";
}

TEST_F(PrintPdfCli, NotesAndExtraLinesFollowTheirRecord) {
    add(talkgroups(40));
    // Channel equals n in this data, so the filter keeps records 1 to 30 of the 40.
    ASSERT_EQ(cli({"print-pdf", "--db", db, pdf, "--notes", "--extra", "--filter", "Channel <= 30"}).code, 0);
    const auto page = lines(text(pdf));
    // The column header's second line, then per record: fields, notes, extra detail.
    const auto header = std::find_if(page.begin(), page.end(), [](const std::string& l) {
        return words(l) == std::vector<std::string>{"Custom", "Text", "Custom",  "#",       "Custom",
                                                    "Logic",  "Bank", "Channel", "Lockout", "Date"};
    });
    EXPECT_NE(header, page.end()) << "two-line column header";
    int records = 0;
    // The bound leaves two more lines after i, for the notes and the extra detail read below;
    // adding on the left avoids wrapping below zero when the text is empty.
    for (size_t i = 0; i + 2 < page.size(); ++i) {
        const auto w = words(page[i]);
        if (w.size() < 2 || w[0] != "Metro") continue;
        const int n = std::stoi(w[1]) - 1000;
        ++records;
        EXPECT_EQ(words(page[i + 1]), (std::vector<std::string>{"Note", std::to_string(n)})) << page[i + 1];
        // The report's column order differs from the input's: the custom fields come first and the
        // date last. For n=6 the line reads Txt6, 2.5, True, B, 6, True, 03/15/2024, with a stored
        // T printed as True.
        const std::vector<std::string> extra = {
            "Txt" + std::to_string(n), "2.5",       "True", n % 2 ? "A" : "B", std::to_string(n),
            n % 3 ? "False" : "True",  "03/15/2024"};
        EXPECT_EQ(words(page[i + 2]), extra) << page[i + 2];
    }
    EXPECT_EQ(records, 30) << "the filter holds";
}

// With word boxes from pdftotext, no two words of a page may overlap: long values wrap inside their
// column and push the rows below them down.
TEST_F(PrintPdfCli, LongValuesWrapWithoutOverlappingTheNextRow) {
    const std::string service = "Mutual aid dispatch for the northern county fire districts";
    std::string tsv;
    // The system, the name and the run of 60 x have no blanks, so they offer no gap between words
    // at which to wrap.
    for (int n = 1; n <= 60; ++n)
        tsv += "METROPOLITANREGIONAL\t" + std::to_string(2000 + n) + "\tWWWWWWWWWWWWWWWW\tCity\tFire\t" +
               service.substr(0, 44) + "\tLong note " + std::to_string(n) + " " + std::string(60, 'x') + "\n";
    add(tsv);
    ASSERT_EQ(cli({"print-pdf", "--db", db, pdf, "--notes", "--extra"}).code, 0);
    const std::string boxes = runProcess({"/usr/bin/pdftotext", "-bbox", pdf, "-"}).out;
    struct Box {
        double x0, y0, x1, y1;
        std::string word;
    };
    std::vector<std::vector<Box>> pages;
    // The raw string needs its own delimiter "re" because the pattern itself contains a
    // parenthesis followed by a quote, which would end a plain raw string.
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (const auto& line : lines(boxes)) {
        // Boxes are grouped by page because coordinates start afresh on each one. A closing page
        // tag does not match, as a slash follows its bracket.
        if (line.find("<page") != std::string::npos) pages.emplace_back();
        std::smatch m;
        if (!pages.empty() && std::regex_search(line, m, word))
            pages.back().push_back(
                {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    // Without this the loops below could run over nothing and report no overlap.
    ASSERT_GE(pages.size(), 2u);
    size_t ids = 0;
    for (const auto& page : pages) {
        for (size_t a = 0; a < page.size(); ++a) {
            // IDs run from 2001 to 2060, so a four-character word starting with 2 counts as one;
            // an ID broken over two lines would be missed and lower the total.
            if (page[a].word.size() == 4 && page[a].word[0] == '2') ++ids;
            for (size_t b = a + 1; b < page.size(); ++b) {
                const Box &p = page[a], &q = page[b];
                // Boxes overlap only if both their x and y ranges do. The 0.5 slack lets
                // neighbours touch: a box ending at 100.4 and one starting at 100.0 pass, since
                // 100.0 is not below 99.9.
                const bool overlap =
                    p.x0 < q.x1 - 0.5 && q.x0 < p.x1 - 0.5 && p.y0 < q.y1 - 0.5 && q.y0 < p.y1 - 0.5;
                EXPECT_FALSE(overlap) << "'" << p.word << "' overlaps '" << q.word << "'";
            }
        }
    }
    EXPECT_EQ(ids, 60u) << "every record printed";
}

TEST_F(PrintPdfCli, EmptyViewPrintsTheHeadersOnly) {
    auto r = cli({"print-pdf", "--db", db, pdf, "--extra"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A table without records still yields one page.
    EXPECT_EQ(r.out, pdf + ": 0 records, 1 pages\n");
    const std::string t = text(pdf);
    EXPECT_NE(t.find("Quorvane for Windows Report"), std::string::npos);
    EXPECT_NE(t.find("Custom Logic"), std::string::npos);
}

TEST_F(PrintPdfCli, BadRequestsExitTwoAndWriteNothing) {
    add(talkgroups(3));
    ASSERT_EQ(cli({"dbf-create", dir.file("OTHER.DBF"), "--fields", "A:C:3"}).code, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--db", dir.file("OTHER.DBF"), pdf}, "Not a Quorvane File.\n"},
        {{"--db", db, pdf, "--filter", "System = "}, "Invalid Query Expression: System = \n"},
        {{"--db", db, pdf, "--order", "NOPE"}, "no tag named NOPE\n"},
        {{"--db", db, "--bank", db, pdf}, "give either --db or --bank"},
        {{"--bank", db, pdf, "--notes"}, "belong to the talkgroup report"},
        {{"--db", dir.file("MISSING.DBF"), pdf}, "MISSING.DBF"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.begin(), "print-pdf");
        const auto r = cli(args);
        // After the insert, args[2] is the table path, which tells the cases apart in a failure
        // message.
        EXPECT_EQ(r.code, 2) << args[2];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checked after every case, so pdf must not be created before this loop ends.
        EXPECT_FALSE(std::filesystem::exists(pdf)) << r.err;
    }
    ASSERT_EQ(cli({"print-pdf", "--db", db, pdf}).code, 0);
    const auto before = readBytes(pdf);
    const auto r = cli({"print-pdf", "--db", db, pdf, "--notes"});
    EXPECT_EQ(r.code, 2);
    // The refused run asks for notes, so a rewritten file would differ from the first one.
    EXPECT_EQ(readBytes(pdf), before) << "an existing PDF is kept";
    EXPECT_EQ(cli({"print-pdf", "--db", db, pdf, "--notes", "--force"}).code, 0);
}

// A bank file of the Channel Manager's 20 fields, in its Default order, with the stored columns.
TEST_F(PrintPdfCli, BankReportPrintsTheStoredColumns) {
    const auto bank = dir.file("CHFILE1.DBF");
    ASSERT_EQ(
        cli({"dbf-create", bank, "--fields",
             "Bank:C:4,Channel:N:4:0,Mode:C:3,Frequency:N:15:9,Tone:N:10:5,Trunked:L:1,User:C:20,Class:C:20,"
             "Service:C:44,AlphaTag:C:20,BankLO:L:1,ChannelLO:L:1,Delay:L:1,DelayAmt:N:3:0,Attenuate:L:1,"
             "StepSize:N:15:9,Tape:L:1,SelectEnab:L:1,BeepAlert:L:1,CustomLog:L:1"})
            .code,
        0);
    // Tone 100.0 is wider than the designed Tone column: it overflows whole instead of being cut.
    ASSERT_EQ(cli({"dbf-append", bank}, "\t2\tFM\t154.43\t100\tF\tCity\tFire\tDispatch\tFIRE DISP\tF\tT\n"
                                        "\t1\tNFM\t851.0125\t\tF\tCounty\tPolice\tPatrol\tPD MAIN\tF\tF\n")
                  .code,
              0);
    // The rows were appended with channel 2 first, so only this index puts 1 ahead. STR pads to
    // four places, which makes text order follow the numbers: "   9" sorts before "  10".
    ASSERT_EQ(
        cli({"dbf-index", bank, "Default", "UPPER(Bank)+STR(Channel,4,0)+Upper(MODE)", "--unique"}).code, 0);
    ASSERT_EQ(cli({"print-pdf", "--bank", bank, pdf}).code, 0);
    auto page = lines(text(pdf));
    std::vector<std::vector<std::string>> rows;
    // Bank is blank in both records, so a row's first word is its channel number.
    for (const auto& line : page)
        if (!words(line).empty() && (words(line)[0] == "1" || words(line)[0] == "2"))
            rows.push_back(words(line));
    // The empty Tone of channel 1 prints nothing, so Patrol is followed directly by the flag. That
    // flag is ChannelLO: channel 2 stores F for BankLO and T for ChannelLO, and True is printed.
    EXPECT_EQ(rows,
              (std::vector<std::vector<std::string>>{
                  {"1", "851.0125", "NFM", "PD", "MAIN", "County", "Police", "Patrol", "False"},
                  {"2", "154.4300", "FM", "FIRE", "DISP", "City", "Fire", "Dispatch", "100.0", "True"}}));

    // Columns left out in "Channel Manager Report" are not printed.
    std::ofstream(dir.file("settings.ini")) << "[Channel Manager Report]\nInclude User=0\nInclude Tone=0\n";
    // The first report is still there, so --force is needed. SetUp pointed QUORVANE_SETTINGS at
    // the file just written, which is how this run sees the two switches.
    ASSERT_EQ(cli({"print-pdf", "--bank", bank, pdf, "--force"}).code, 0);
    const std::string t = text(pdf);
    EXPECT_NE(t.find("Quorvane for Windows Channel Report"), std::string::npos);
    EXPECT_EQ(t.find("County"), std::string::npos);
    EXPECT_EQ(t.find("100.0"), std::string::npos);
    // Service stays switched on, so its value shows that the rows were still printed and only the
    // two columns went.
    EXPECT_NE(t.find("Patrol"), std::string::npos);
}

} // namespace
