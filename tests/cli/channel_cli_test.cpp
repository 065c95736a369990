// quorvane-cli ch-* contracts: bank files made, filled, listed and imported as the Channel Manager
// does, and read back by an independent DBF reader.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace qv::test;

namespace {
// Every command runs as a separate process, so the settings and data folders are passed through
// the environment and point into the scratch folder. A test then neither reads nor changes the
// user's own settings.
struct ChCli : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        ::setenv("QUORVANE_SETTINGS", dir.file("settings.ini").c_str(), 1);
        ::setenv("QUORVANE_DATA_DIR", dir.file("data").c_str(), 1); // where imports keep their undo copy
    }
    ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
        // The program path goes in front of the arguments; args is taken by value, so the caller's
        // list is not touched.
        args.insert(args.begin(), QV_CLI_PATH);
        return runProcess(args, input);
    }
    std::string write(const char* name, const std::string& text) {
        // Binary mode keeps the \r\n line ends as written. The temporary stream closes at the end
        // of the statement, so the text is complete on disk before the path is handed to a
        // command.
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    }
};

TEST_F(ChCli, NewAddOpenAndListAsTheGridShowsThem) {
    const auto file = dir.file("CHFILE1.DBF");
    ASSERT_EQ(cli({"ch-new", file}).code, 0);
    // Input columns stand in a different order from the listing: here tone, trunked and user
    // follow the frequency. The first two lines share channel 5 and FM, so the second is stored
    // but hidden.
    auto r = cli({"ch-add", file}, "\t5\tFM\t460.525\t-100.0\t\tFire\t\t\tENGINE 1\n"
                                   "\t5\tFM\t461\n"
                                   "\t3\tNFM\t151.0125\t23\tT\t\t\t\t\t\t\t\t\t\t.0125\n");
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"ch-open", file});
    EXPECT_EQ(r.out, "ok 2 rows\n");
    EXPECT_NE(r.err.find("1 rows repeat the channel and mode"), std::string::npos) << "hidden rows are told";
    // The list shows display text, not the text typed: 23 comes out as 23.0 and .0125 keeps no
    // leading zero. The closing 2 is a delay amount nobody entered, filled in for a new row.
    const std::string three =
        "3\t151.0125\tNFM\t\t23.0\tFalse\tFalse\tTrue\tFalse\tFalse\tFalse\t.0125\t\t\t\tFalse\t2\n";
    const std::string five =
        "5\t460.5250\tFM\tENGINE "
        "1\t-100.0\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\t.0000\tFire\t\t\tFalse\t2\n";
    // The repeated row appears only with --all; the plain list follows the unique index.
    const std::string hidden =
        "5\t461.0000\tFM\t\t\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\t.0000\t\t\t\tFalse\t2\n";
    EXPECT_EQ(cli({"ch-list", file}).out, three + five);
    EXPECT_EQ(cli({"ch-list", file, "--all"}).out, three + five + hidden);

    // A bad value ends with code 2 and names the input line, counted from 1.
    r = cli({"ch-add", file}, "\t7\tFM\tnot a frequency\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    // Text the bank file cannot hold is refused, never stored as "?".
    r = cli({"ch-add", file}, "\t8\tFM\t462\n\t9\tFM\t463\t\t\tŁódź\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"Ł\""), std::string::npos) << r.err;
    EXPECT_EQ(cli({"ch-list", file, "--all"}).out, three + five + hidden) << "nothing added";

    // Skipped where Python is absent; where it is present, its dbfread module is needed too. That
    // reader ignores the index, so rows come in the order they were added, the hidden one
    // included, and an empty tone reads as None.
    if (haveProgram("/usr/bin/python3")) {
        r = runProcess(
            {"/usr/bin/python3", "-c",
             "import dbfread,sys\n"
             "for x in dbfread.DBF(sys.argv[1]): print(x['CHANNEL'], x['MODE'], x['FREQUENCY'], x['TONE'], "
             "x['ALPHATAG'], x['DELAYAMT'], x['TRUNKED'])",
             file});
        EXPECT_EQ(r.out, "5 FM 460.525 -100.0 ENGINE 1 2 False\n5 FM 461.0 None  2 False\n"
                         "3 NFM 151.0125 23.0  2 True\n")
            << r.err;
    }
}

// The refusal goes to the error stream as plain text with code 2, so a script can tell it from a
// result.
TEST_F(ChCli, OpenRefusesAnotherLayout) {
    const auto other = dir.file("OTHER.DBF");
    ASSERT_EQ(cli({"dbf-create", other, "--fields", "A:C:5"}).code, 0);
    const auto r = cli({"ch-open", other});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Not a Channel Manager File.\n");
}

// Without --keep-going one bad line stops the whole import with code 2. With it the good lines are
// added and code 1 tells that some were refused.
TEST_F(ChCli, TextImportTakesMappedFieldsAndNamesBadLines) {
    const auto file = dir.file("CHFILE1.DBF");
    ASSERT_EQ(cli({"ch-new", file}).code, 0);
    const auto text = write("in.csv", "Ch,Freq,Mode,Tone,Trk\r\n"
                                      "12,\"460.5250\",FM,,Y\r\n"
                                      "x1,151.0,AM,,TRUE\r\n"
                                      "14,152.5,\"NFM\",67,yes\r\n");
    auto r = cli({"ch-import-text", file, text, "--map", "Channel=1,Frequency=2,Mode=3,Tone=4,Trunked=5",
                  "--skip-header"});
    EXPECT_EQ(r.code, 2) << r.err; // a refused line adds nothing
    EXPECT_NE(r.err.find("Line 3, Channel: 'x1' is not a whole number"), std::string::npos) << r.err;
    // Channel 12 stands before the bad line and is valid, but it was not added either.
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Channel"}).out, "");
    r = cli({"ch-import-text", file, text, "--map", "Channel=1,Frequency=2,Mode=3,Tone=4,Trunked=5",
             "--skip-header", "--keep-going"});
    EXPECT_EQ(r.code, 1) << r.err; // lines were skipped: counted and named
    EXPECT_EQ(r.out, "2 added\n1 refused\n");
    r = cli({"dbf-query", file, "--fields", "Channel,Frequency,Mode,Tone,Trunked"});
    // Y and yes both become T, 67 is stored with the five decimals of the tone field, and the
    // empty tone of channel 12 stays empty instead of turning into 0.
    EXPECT_EQ(r.out, "12\t460.525000000\tFM\t\tT\n14\t152.500000000\tNFM\t67.00000\tT\n");

    const auto numbered = write("n.txt", "a,1\nb,2\nc,3\n");
    // No column gives a channel, so the three lines are numbered 101 to 103. The filter below
    // leaves out 12 and 14 from the earlier import.
    r = cli({"ch-import-text", file, numbered, "--map", "AlphaTag=1,Service=2", "--auto-number", "101"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Channel,AlphaTag", "--filter", "Channel>100"}).out,
              "101\ta\n102\tb\n103\tc\n");
    // A field name the bank file does not have is an error, not a column to be ignored.
    EXPECT_EQ(cli({"ch-import-text", file, numbered, "--map", "Nonsense=1"}).code, 2);
}

// An online database's frequency list becomes conventional channels by its header's names.
TEST_F(ChCli, OnlineFrequenciesBecomeChannels) {
    // No --map is given: the preset finds its columns by header name and numbers the channels from
    // 1.
    const auto file = dir.file("CHFILE2.DBF");
    ASSERT_EQ(cli({"ch-new", file}).code, 0);
    const auto text =
        write("harbor.csv", "Frequency Output,Input Frequency,PL Tone,Alpha Tag,Description,Mode,Tag\r\n"
                            "453.2500,458.2500,CSQ,HRBR OPS,\"Harbor Ops, Main\",FMN,Public Works\r\n"
                            "155.1150,,127.3 PL,HRBR ALT,Alternate,FM,Public Works\r\n"
                            "158.7300,,D023N,HRBR DCS,Digital squelch,NFM,Public Works\r\n"
                            "162.5500,,,WX,Weather,WFM,Weather\r\n");
    auto r = cli({"ch-import-text", file, text, "--preset", "online-frequencies"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "4 added\n");
    // Tones arrive in several spellings: CSQ means none, "127.3 PL" gives 127.3, and D023N is
    // stored as 23. FMN becomes NFM, Description goes to Service, Tag goes to Class, and the
    // quoted comma stays inside its field.
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Channel,Frequency,Tone,AlphaTag,Mode,Service,Class"}).out,
              "1\t453.250000000\t\tHRBR OPS\tNFM\tHarbor Ops, Main\tPublic Works\n"
              "2\t155.115000000\t127.30000\tHRBR ALT\tFM\tAlternate\tPublic Works\n"
              "3\t158.730000000\t23.00000\tHRBR DCS\tNFM\tDigital squelch\tPublic Works\n"
              "4\t162.550000000\t\tWX\tWFM\tWeather\tWeather\n");
    // Channels the bank holds already are counted, not added twice.
    r = cli({"ch-import-text", file, text, "--preset", "online-frequencies"});
    EXPECT_EQ(r.out, "0 added\n4 duplicates skipped\n");
    // Each row has one fault of its own. Both are reported in one run, so the checks go on after
    // the first refusal, and the counting again includes the header line.
    const auto odd = write("odd.csv", "Frequency,Tone,Mode\r\n460.1,NAC 293,FM\r\n460.2,,P25\r\n");
    r = cli({"ch-import-text", file, odd, "--preset", "online-frequencies"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Line 2, Tone: 'NAC 293' is no CTCSS tone or DCS code the scanners know\n"
                     "Line 3, Mode: 'P25' is a mode the scanners do not have (FM, NFM, AM, WFM)\n"
                     "2 rows refused; nothing was imported (--keep-going skips them)\n");
}

TEST_F(ChCli, BeaconlogImportRenumbersBanksAndRefusesOtherFiles) {
    const auto bl = dir.file("BL.DBF");
    ASSERT_EQ(
        cli({"dbf-create", bl, "--fields",
             "Mode:C:3,Channel:N:4,Frequency:N:15:9,Bank:C:4,Class:C:20,Service:C:44,AlphaTag:C:20,"
             "Delay:L:1,ChannelLoc:L:1,BankLockOu:L:1,Tone:N:10:5,Tape:L:1,Attenuate:L:1,StepSize:N:15:9,"
             "BeepAlert:L:1,DelayAmt:N:3,Trunked:L:1"})
            .code,
        0);
    // The values follow the order of the field list above. Only the two FM rows are channels; the
    // BNK and PRI rows describe the bank and add no row to the result.
    ASSERT_EQ(cli({"dbf-append", bl}, "BNK\t0\t0\tA\tPolice\n"
                                      "FM\t40\t460.1\tA\t\t\tONE\tT\tF\tF\t0\n"
                                      "FMW\t41\t94.7\tA\t\t\tTWO\tF\tT\tT\t100\n"
                                      "PRI\t40\t0\tA\n")
                  .code,
              0);
    const auto out = dir.file("NEW.DBF");
    // The target does not exist yet, so the command makes it. Channels 40 and 41 are renumbered to
    // 1 and 2, as no bank is asked about here.
    auto r = cli({"ch-import-bl", bl, out});
    ASSERT_EQ(r.code, 0) << r.err;
    // FMW becomes WFM, a tone of 0 becomes an empty one, and ChannelLoc and BankLockOu turn into
    // ChannelLO and BankLO.
    EXPECT_EQ(cli({"dbf-query", out, "--fields", "Channel,Mode,Tone,AlphaTag,ChannelLO,BankLO"}).out,
              "1\tFM\t\tONE\tF\tF\n2\tWFM\t100.00000\tTWO\tT\tT\n");
    const auto kept = dir.file("KEPT.DBF");
    // This option keeps 40 and 41 instead of numbering from 1.
    ASSERT_EQ(cli({"ch-import-bl", bl, kept, "--use-bl-numbers"}).code, 0);
    EXPECT_EQ(cli({"dbf-query", kept, "--fields", "Channel"}).out, "40\n41\n");

    // The file just imported serves as the wrong input: a bank file made by the program is refused
    // as a Beaconlog source.
    r = cli({"ch-import-bl", out, dir.file("X.DBF")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "This is not a valid Beaconlog Bank file.\n");
}

} // namespace
