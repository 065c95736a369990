// quorvane-cli export, tg-import and freq-import contracts.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace qv::test;

namespace {
struct ExchangeCli : ::testing::Test {
    TempDir dir;
    std::string db, ref;
    // The variables are set before the first command so that settings and undo copies land in this
    // test's own folder. The database and the reference tables start out empty, which the record
    // counts in the tests rely on.
    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        ::setenv("QUORVANE_DATA_DIR", dir.file("data").c_str(), 1); // where imports keep their undo copy
        db = dir.file("QVFILE1.DBF");
        ref = dir.file("ref");
        std::filesystem::create_directory(ref);
        ASSERT_EQ(cli({"tg-new", db}).code, 0);
        ASSERT_EQ(cli({"ref-init", ref}).code, 0);
    }
    ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), QV_CLI_PATH);
        return runProcess(args, input);
    }
    // Keeps every byte as it is in the file, so line ends and a byte order mark are compared too.
    std::string text(const std::string& path) {
        auto b = readBytes(path);
        return {b.begin(), b.end()};
    }
    // Binary mode writes "\r\n" and NUL bytes unchanged, and an existing file is replaced. The
    // stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next command reads it.
    void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};
} // namespace

TEST_F(ExchangeCli, ExportWritesTheViewAndPrintsTheRecordsWritten) {
    ASSERT_EQ(cli({"tg-add", db}, "Metro\t1234\tFire Dispatch\t\tFire\t\tnorth, \"old\"\n"
                                  "County\t03-045\tAFS\n"
                                  "Metro\t7\tPolice\n")
                  .code,
              0);
    auto r = cli({"export", "csv", "--db", db, dir.file("all.csv")}); // needs no reference tables
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
    // The third column pads the talkgroup to 11 places, which puts 7 before 1234 in the order; as
    // plain text "1234" would come first. The fourth is the number in hex: 1234 is 04D2, and
    // 03-045 has none. A value with a comma or a quote is put in quotes, with inner quotes
    // doubled.
    EXPECT_EQ(text(dir.file("all.csv")),                            // the Default order without --order
              "County,03-045,0000003-045,,AFS,,Fire,,,,,0,,,,0\r\n" // Easy Add of tg-add
              "Metro,7,00000000007,0007,Police,,Fire,,,,,0,,,,0\r\n"
              "Metro,1234,00000001234,04D2,Fire Dispatch,,Fire,,\"north, \"\"old\"\"\",,,0,,,,0\r\n");

    // The filter drops County, so two of three records are written and counted. The name is padded
    // to 19 characters and the number in brackets to five, so the closing parts line up.
    r = cli({"export", "grp", "--db", db, "--refdir", ref, dir.file("METRGRP.TXT"), "--filter",
             "SYSTEM=\"Metro\"", "--order", "Default"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(text(dir.file("METRGRP.TXT")), "0007,7,9,\"Police             (    7)\",339bc0df\r\n"
                                             "04D2,7,9,\"Fire Dispatch      ( 1234)\",339bc0df\r\n");

    // Blanks in section and key names are written as %20 in the settings file, while the value
    // keeps its plain blank. The file must be in place before the export, which takes the page
    // title from it.
    write(dir.file("settings.ini"), "[Report%20Settings]\nTitle%20String%201=Club page\nInclude%20Date=0\n");
    r = cli({"export", "html", "--db", db, "--refdir", ref, dir.file("club.htm")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
    const std::string page = text(dir.file("club.htm"));
    EXPECT_EQ(page.rfind("<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                         "charset=windows-1252\">\r\n<TITLE>Club page</TITLE>\r\n",
                         0),
              0u)
        << page.substr(0, 200);
    EXPECT_NE(page.find("<TD Width=75>1234</TD><TD Width=75>Fire Dispatch</TD>"), std::string::npos);
}

TEST_F(ExchangeCli, ExportRefusesBadInputWithExitTwo) {
    EXPECT_EQ(cli({"export", "pdf", "--db", db, "--refdir", ref, dir.file("x")}).code, 2);
    EXPECT_EQ(cli({"export", "html", "--db", db, dir.file("x")}).code, 2); // html reads the systems
    EXPECT_EQ(cli({"export", "grp", "--db", db, dir.file("x"), "--header"}).code, 2);
    EXPECT_EQ(cli({"export", "csv", "--db", db, "--refdir", dir.file("none"), dir.file("x")}).code, 2);
    EXPECT_EQ(cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("x"), "--order", "Nope"}).code, 2);
    auto r = cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("x"), "--filter", "SYSTEM="});
    EXPECT_EQ(r.code, 2);
    // All six refused runs above name this same output file, so one look at the end shows that
    // none of them created it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    // Exit code 2 stands for a request that is refused as given. Here the request is valid, but
    // the folder for the output does not exist, and that gives 1.
    r = cli({"export", "csv", "--db", db, "--refdir", ref, dir.file("no/such/x.csv")});
    EXPECT_EQ(r.code, 1); // the job could not be done
    EXPECT_NE(r.err.find("Cannot create"), std::string::npos) << r.err;
}

TEST_F(ExchangeCli, TgImportMapsPositionsAndRefusesABadLineWholly) {
    write(dir.file("in.txt"), "ID,Name,Ch\r\n100,Engine,5\r\n200,Ladder,6\r\n300,Bad,x\r\n400,Never,7\r\n");
    // The numbers in the map are column positions counted from one. The file has no column for the
    // system, so --system supplies it for every row.
    const std::vector<std::string> mapped = {
        "tg-import", db,      dir.file("in.txt"), "--map", "Talkgroup=1,CH_Name=2,Channel=3",
        "--system",  "Metro", "--skip-header"};
    auto r = cli(mapped);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Line 4, Channel: 'x' is not a whole number\n"
                     "1 row refused; nothing was imported (--keep-going skips them)\n");
    // Rows 100 and 200 are valid and come before the bad one, but they must not be in the table
    // either.
    EXPECT_EQ(cli({"dbf-query", db, "--fields", "Talkgroup"}).out, "");

    auto dry = mapped;
    dry.push_back("--dry-run");
    r = cli(dry);
    // A dry run ends with the same code the real run would give: 2 when the bad row stops the
    // import, 1 when --keep-going passes over it.
    EXPECT_EQ(r.code, 2);
    // The good rows are counted even though a real run with these flags would add none of them.
    EXPECT_EQ(r.out, "3 would be added\n1 refused\n");
    dry.push_back("--keep-going");
    r = cli(dry);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(cli({"dbf-query", db, "--fields", "Talkgroup"}).out, "");

    auto going = mapped;
    going.push_back("--keep-going");
    r = cli(going);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "3 added\n1 refused\n");
    EXPECT_EQ(r.err, "Line 4, Channel: 'x' is not a whole number\n");
    r = cli(mapped);      // the same rows again: duplicates, counted
    EXPECT_EQ(r.code, 2); // the bad row is still refused
    going.push_back("--dry-run");
    r = cli(going);
    // Rows already in the table are skipped as duplicates, while the bad row is refused again and
    // not counted among them.
    EXPECT_EQ(r.out, "0 would be added\n3 duplicates would be skipped\n1 refused\n");
    r = cli({"dbf-query", db, "--fields", "System,Talkgroup,CH_Name,Channel"});
    EXPECT_EQ(r.out, "Metro\t100\tEngine\t5\nMetro\t200\tLadder\t6\nMetro\t400\tNever\t7\n");

    // A group file needs no --map.
    write(dir.file("1a2bGRP.TXT"), "04D2,4,9,\"Fire Dispatch      ( 1234)\",339bc0df\r\n");
    // The number comes from the hex column: 04D2 is 4*256 + 13*16 + 2 = 1234. The name is the
    // quoted text without its padding and the number in brackets.
    r = cli({"tg-import", db, dir.file("1a2bGRP.TXT"), "--system", "County"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 added\n");
    r = cli({"dbf-query", db, "--filter", "SYSTEM=\"County\"", "--fields", "Talkgroup,CH_Name"});
    EXPECT_EQ(r.out, "1234\tFire Dispatch\n");

    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt"), "--map", "Nope=1"}).code, 2);
    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt")}).code, 2); // no header names a field
    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt"), "--encoding", "latin9"}).code, 2);
    EXPECT_EQ(cli({"tg-import", db, dir.file("in.txt"), "--preset", "nope"}).code, 2);
}

// What tg-add and the imports do with text too long for its field: refused, or cut and counted.
TEST_F(ExchangeCli, OverLongTextIsRefusedOrCutAndCounted) {
    // "Metropolitan Fire Dist" is 12 + 1 + 4 + 1 + 4 = 22 characters, two more than System holds.
    // tg-add refuses such a value outright.
    auto r = cli({"tg-add", db}, "Metropolitan Fire Dist\t1\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "line 1, System: 'Metropolitan Fire Dist' is 22 characters long; the field holds 20; "
                     "nothing was added\n");
    // Both text values are too long: the system by two characters, and the 17-character name by
    // one.
    write(dir.file("long.csv"), "System,Talkgroup,CH_Name\r\nMetropolitan Fire Dist,1,Seventeen chars!!\r\n");
    r = cli({"tg-import", db, dir.file("long.csv")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(
        r.err.find("Line 2, System: 'Metropolitan Fire Dist' is 22 characters long; the field holds 20"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(cli({"dbf-query", db, "--fields", "System"}).out, "");
    r = cli({"tg-import", db, dir.file("long.csv"), "--truncate"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Counts the values that were cut, not the rows: one row here lost text in two fields. The
    // exit code stays 0, because cutting was asked for.
    EXPECT_EQ(r.out, "1 added\n2 values cut to fit\n");
    EXPECT_EQ(cli({"dbf-query", db, "--fields", "System,CH_Name"}).out,
              "Metropolitan Fire Di\tSeventeen chars!\n");
}

// export csv --header --encoding utf-8 is read back by tg-import without a map; tg-undo puts the
// database back as it was before the import.
TEST_F(ExchangeCli, CsvRoundTripAndUndo) {
    // The row holds what a CSV round trip can damage: a letter outside ASCII, a value that a
    // spreadsheet would take for a formula because it starts with "=", and one that contains
    // quotes.
    ASSERT_EQ(cli({"tg-add", db}, "M\xC3\xA9tro\t1234\t=cmd|calc\t\t\t\t\"two\"\n").code, 0);
    auto r = cli({"export", "csv", "--db", db, dir.file("out.csv"), "--header", "--encoding", "utf-8",
                  "--safe-formulas"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The file starts with the three bytes of the UTF-8 byte order mark. The apostrophe before
    // "=cmd" comes from --safe-formulas, and the quotes around "two" are doubled inside an outer
    // pair.
    EXPECT_EQ(text(dir.file("out.csv")),
              "\xEF\xBB\xBFSystem,Talkgroup,TalkgroupS,Hex,CH_Name,User,Class,Service,Notes,Bank,Channel,"
              "Lockout,Date,CustomTXT,CustomNum,CustomLog\r\n"
              "M\xC3\xA9tro,1234,00000001234,04D2,'=cmd|calc,,,,\"\"\"two\"\"\",,,0,,,,0\r\n");
    const std::string other = dir.file("OTHER.DBF");
    ASSERT_EQ(cli({"tg-new", other}).code, 0);
    // The header row names the fields, so no map is needed. The byte order mark must not be read
    // as part of the first name, or System would not be recognised.
    r = cli({"tg-import", other, dir.file("out.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 added\n");
    // The apostrophe is part of the exported text and stays after the import, so with
    // --safe-formulas such a value does not come back exactly as it was. Accents and quotes do.
    EXPECT_EQ(cli({"dbf-query", other, "--fields", "System,CH_Name,Notes"}).out,
              "M\xC3\xA9tro\t'=cmd|calc\t\"two\"\n");

    r = cli({"tg-undo", other, "--list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\timport\t"), std::string::npos) << r.out;
    r = cli({"tg-undo", other});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", other, "--fields", "System"}).out, "");
    // The undo used up the only copy, so a second one finds nothing and is refused with code 2.
    r = cli({"tg-undo", other});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "There is no bulk change of OTHER.DBF to undo.\n");

    // A change after the import would be lost: the undo is refused and the table kept.
    ASSERT_EQ(cli({"tg-import", other, dir.file("out.csv")}).code, 0);
    ASSERT_EQ(cli({"tg-add", other}, "Later\t9\n").code, 0);
    r = cli({"tg-undo", other});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("OTHER.DBF was changed after the import of"), std::string::npos) << r.err;
    // Both the imported row and the later one are still there: the refused undo took nothing away.
    EXPECT_EQ(cli({"dbf-query", other, "--fields", "System"}).out, "M\xC3\xA9tro\nLater\n");
}

// Only the last ten copies are kept: an eleventh import drops the oldest, and an import that
// failed costs none of them.
TEST_F(ExchangeCli, UndoKeepsTheLastTenCopies) {
    // Writes the rows to the same file each time, replacing the last ones. Channel is mapped so
    // that a row can be made to fail with a channel that is not a number.
    auto import = [&](const std::string& rows) {
        write(dir.file("in.txt"), rows);
        return cli({"tg-import", db, dir.file("in.txt"), "--map", "System=1,Talkgroup=2,Channel=3"});
    };
    // The folder is the text after the last tab of each listed line.
    auto copies = [&] { // the copies' folders, newest first
        std::vector<std::string> folders;
        std::istringstream lines(cli({"tg-undo", db, "--list"}).out);
        for (std::string line; std::getline(lines, line);)
            folders.push_back(line.substr(line.rfind('\t') + 1));
        return folders;
    };
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(import("Metro," + std::to_string(i) + ",1\n").code, 0);
    const auto ten = copies();
    ASSERT_EQ(ten.size(), 10u);

    // Row 11 is good and row 12 is bad, so the whole import is refused. The list must then match
    // the earlier one in content and order.
    auto r = import("Metro,11,1\nMetro,12,x\n");
    ASSERT_EQ(r.code, 2) << r.out;
    EXPECT_EQ(copies(), ten);

    ASSERT_EQ(import("Metro,13,1\n").code, 0);
    const auto now = copies();
    ASSERT_EQ(now.size(), 10u);
    EXPECT_FALSE(std::filesystem::exists(ten.back())) << "the oldest copy is dropped";
    // The new copy is first; the nine after it must be the nine newest of the earlier ten, in the
    // same order.
    EXPECT_EQ(std::vector(now.begin() + 1, now.end()), std::vector(ten.begin(), ten.end() - 1));
    r = cli({"tg-undo", db});
    EXPECT_EQ(r.code, 0) << r.err;
    // The undo takes back the newest import, talkgroup 13. The numbers 1 to 10 that remain cannot
    // contain "13", so a plain text search is enough.
    EXPECT_EQ(cli({"dbf-query", db, "--fields", "Talkgroup"}).out.find("13"), std::string::npos);
}

TEST_F(ExchangeCli, FreqImportReadsTextAndTrunkerLists) {
    // The second row repeats the first frequency on another channel and still counts as a
    // duplicate. 866.0125 is the one left out by the limits, so channels 1 and 4 remain.
    write(dir.file("f.csv"), "851.0125,1\r\n851.0125,2\r\n866.0125,3\r\n852.5,4\r\n");
    auto r = cli({"freq-import", "--refdir", ref, dir.file("f.csv"), "--system", "Metro", "--map",
                  "Frequency=1,Channel=2", "--avoid-duplicates"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2 added\n1 duplicate skipped\n1 left out by the import's limits\n");
    r = cli({"dbf-query", ref + "/QVFREQS.DBF", "--fields", "System,Channel,Frequency"});
    EXPECT_EQ(r.out, "Metro\t1\t851.0125\nMetro\t4\t852.5000\n");

    // A trunker list is imported without a map, but the system still has to be given: leaving out
    // --system or passing an empty one is refused below.
    write(dir.file("t.lst"), "trunker\r\n d 853.0000\r\n");
    r = cli({"freq-import", "--refdir", ref, dir.file("t.lst"), "--system", "County"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 added\n");
    EXPECT_EQ(cli({"freq-import", "--refdir", ref, dir.file("t.lst")}).code, 2);
    EXPECT_EQ(cli({"freq-import", "--refdir", ref, dir.file("t.lst"), "--system", ""}).code, 2);
    EXPECT_EQ(cli({"freq-import", "--refdir", ref, dir.file("none.csv"), "--system", "S"}).code, 2);
    // The length, 4 bytes and 7 letters, has to be given: without it the string would end at the
    // first NUL, after two bytes, and the file would hold none of the NUL bytes this case is
    // about.
    write(dir.file("f.bin"), std::string("\x01\x02\x00\x00garbage", 11));
    r = cli({"freq-import", "--refdir", ref, dir.file("f.bin"), "--system", "S", "--map", "Frequency=1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("NUL bytes"), std::string::npos) << r.err;
}
