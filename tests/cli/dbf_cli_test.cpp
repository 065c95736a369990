// quorvane-cli dbf-* contracts, and our files read back by other xBase programs.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/mount.h>

using namespace qv::test;

namespace {

// Every call is a process of its own, so a test sees only what the call before it left on disk.
ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args, input);
}

// The order of these 17 fields is the column order of kRows, so a field moved here must move there
// too. TalkgroupS, the 15th, holds the talkgroup padded on the left, so that text order equals
// number order: "    16" sorts before "   100", while "16" would sort after "100".
const char* kTalkgroupFields =
    "System:C:20,Talkgroup:C:11,CH_Name:C:16,User:C:20,Class:C:20,Service:C:44,Notes:C:80,Bank:C:4,"
    "Channel:N:5:0,Lockout:L:1,Date:D:8,CustomTXT:C:20,CustomNum:N:9:5,CustomLog:L:1,TalkgroupS:C:11,"
    "BeepAlert:L:1,Record:L:1";

// Five talkgroups; "Zoë" and "Café" carry Windows-1252 letters once stored.
const char* kRows = "Metro\t1203\tZoë Dispatch\tCity\tPolice\t\t\tA\t1\tT\t03/15/2024\t\t7\tF\t  1203\tF\tF\n"
                    "metro\t100\tFire 1\tCity\tFire\t\t\tA\t2\tF\t\t\t2.5\tT\t   100\tF\tF\n"
                    "County\t55\tCafé Ops\t\t\t\t\t\t\t\t\t\t\t\t    55\t\t\n"
                    "Metro\t16\tEMS\tCity\tEMS\t\t\tB\t3\tF\t12/31/1999\t\t-1.25\tF\t    16\tT\tT\n"
                    "Airport\t9\tTower\t\t\t\t\t\t\t\t\t\t\t\t     9\t\t\n";

struct DbfCli : ::testing::Test {
    // Must be declared before file, whose initializer uses it: members are set up in the order of
    // their declaration.
    TempDir dir;
    std::string file = dir.file("TG.DBF");
    // A fatal failure here keeps the test body from running, so no test works on a table that was
    // only half prepared. The tests count on record numbers 1 to 5 following the order of kRows.
    void SetUp() override {
        auto r = cli({"dbf-create", file, "--fields", kTalkgroupFields});
        ASSERT_EQ(r.code, 0) << r.err;
        r = cli({"dbf-append", file}, kRows);
        ASSERT_EQ(r.code, 0) << r.err;
    }
};

} // namespace

TEST_F(DbfCli, InfoListsVersionRecordsFieldsAndTags) {
    // Two tags that differ in every property dbf-info prints: one plain and ascending, one unique
    // and descending.
    auto r = cli({"dbf-index", file, "Default", "UPPER(System)+UPPER(TalkgroupS)"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"dbf-index", file, "Users", "UPPER(User)", "--unique", "--descending"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"dbf-info", file});
    ASSERT_EQ(r.code, 0) << r.err;
    // Field and tag names come back in upper case, while the key expression keeps the letters it
    // was typed with. A width given without decimals is listed with 0; CustomNum alone has 5.
    EXPECT_EQ(r.out, "version 0x03\n"
                     "records 5\n"
                     "field SYSTEM C 20 0\nfield TALKGROUP C 11 0\nfield CH_NAME C 16 0\nfield USER C 20 0\n"
                     "field CLASS C 20 0\nfield SERVICE C 44 0\nfield NOTES C 80 0\nfield BANK C 4 0\n"
                     "field CHANNEL N 5 0\nfield LOCKOUT L 1 0\nfield DATE D 8 0\nfield CUSTOMTXT C 20 0\n"
                     "field CUSTOMNUM N 9 5\nfield CUSTOMLOG L 1 0\nfield TALKGROUPS C 11 0\n"
                     "field BEEPALERT L 1 0\nfield RECORD L 1 0\n"
                     "tag DEFAULT plain ascending UPPER(System)+UPPER(TalkgroupS)\n"
                     "tag USERS unique descending UPPER(User)\n");
}

TEST_F(DbfCli, QueryPrintsTextFormsInOrderWithFilterAndCount) {
    // UPPER puts "metro" and "Metro" in one group, and the padded TalkgroupS then orders that
    // group by number: 16, 100, 1203.
    ASSERT_EQ(cli({"dbf-index", file, "Default", "UPPER(System)+UPPER(TalkgroupS)"}).code, 0);
    auto r = cli({"dbf-query", file, "--order", "Default", "--fields",
                  "System,CH_Name,Channel,Lockout,Date,CustomNum"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Numbers print with all the decimals of their field, so -1.25 in an N 9:5 field becomes
    // -1.25000. Blank numbers, dates and logicals print as empty columns, not as 0 or F.
    EXPECT_EQ(r.out, "Airport\tTower\t\t\t\t\n"
                     "County\tCafé Ops\t\t\t\t\n"
                     "Metro\tEMS\t3\tF\t12/31/1999\t-1.25000\n"
                     "metro\tFire 1\t2\tF\t\t2.50000\n"
                     "Metro\tZoë Dispatch\t1\tT\t03/15/2024\t7.00000\n");
    // Metro's channels are 1, 2 and 3, and the filter keeps 2 and 3. Without --order the rows come
    // in record order, so talkgroup 100 (record 2) precedes 16 (record 4).
    r = cli({"dbf-query", file, "--filter", "UPPER(System)=\"METRO\" .AND. Channel >= 2", "--fields",
             "Talkgroup"});
    EXPECT_EQ(r.out, "100\n16\n");
    // In xBase, $ asks whether the left text occurs in the right one. Only "Zoë Dispatch" has the
    // letter; "Café Ops" has a different accented one.
    r = cli({"dbf-query", file, "--filter", "\"ë\" $ CH_Name", "--count"});
    EXPECT_EQ(r.out, "1\n") << "the filter's text is converted to the table's code page";
    r = cli({"dbf-query", file, "--count"});
    EXPECT_EQ(r.out, "5\n");
}

TEST_F(DbfCli, BadInputExitsTwoWithOneLineAndChangesNothing) {
    // Positions in the messages count from one: the opening quote of the unterminated string is
    // the 10th character, and the bad byte in "ab\xff" is the 3rd. In the two-line appends the
    // first line is good, so they also show that one bad line holds back the lines before it.
    // "abc" stands in the ninth column, which is the numeric Channel. Deleting 1 and 9 likewise
    // must not mark record 1.
    struct Case {
        std::vector<std::string> args;
        std::string input, message;
    } cases[] = {
        {{"dbf-query", file, "--filter", "System = \"open"},
         "",
         "Invalid Query Expression: unterminated string at 10\n"},
        {{"dbf-query", file, "--filter", "UPPER(System)"},
         "",
         "Invalid Query Expression: not a logical expression\n"},
        {{"dbf-delete", file, "--filter", "Channel >"}, "", "Invalid Query Expression: "},
        {{"dbf-query", file, "--order", "Nope"}, "", ""},
        {{"dbf-query", file, "--fields", "System,Nope"}, "", ""},
        {{"dbf-append", file}, "New\t1\n\tx\tx\tx\tx\tx\tx\tx\tabc\n", "line 2"},
        {{"dbf-index", file, "Bad", "UPPER(Channel)"}, "", ""},
        {{"dbf-delete", file, "9"}, "", ""},
        {{"dbf-delete", file, "1", "9"}, "", "no record 9"},
        {{"dbf-append", file},
         "ok\nMuch Too Long For Twenty\n",
         "line 2, field SYSTEM: 24 characters do not fit its width of 20"},
        {{"dbf-append", file}, "ok\tab\xff\n", "line 1, field TALKGROUP: invalid UTF-8 at byte 3"},
        {{"dbf-append", file}, "ok\t\xe4\xb8\xad\n", "line 1: The TALKGROUP field"},
        {{"dbf-append", file}, "o\x01k\n", "line 1, field SYSTEM: control characters"},
        {{"dbf-create", dir.file("X.DBF"), "--fields", "A:C:3,a:N:4"}, "", "repeated field name 'a'"},
        {{"dbf-create", dir.file("X.DBF"), "--fields", "A\x01:C:3"}, "", "control characters"},
        {{"dbf-create", dir.file("X.DBF"), "--fields", "A:C:3x"}, "", "width '3x' is not a number"},
        {{"dbf-create", dir.file("X.DBF"), "--fields", "A:Q:3"}, "", ""},
        {{"dbf-info", dir.file("MISSING.DBF")}, "", "MISSING.DBF"},
        {{"dbf-frobnicate"}, "", ""},
    };
    // Taken once before all cases and compared after the last one, so a change made by any of them
    // shows, even a single deletion mark.
    const auto before = readBytes(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = cli(c.args, c.input);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty());
        // Has to come before the next check: for empty text, find gives npos and size() - 1 wraps
        // round to the same value, so the one-line test would pass with no message at all.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        if (c.message.back() == '\n')
            EXPECT_EQ(r.err, c.message);
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(DbfCli, DeleteTakesSeveralRecordsOrAFilter) {
    // Records 1 and 3 are talkgroups 1203 and 55, which leaves 100, 16 and 9. The filter further
    // down then takes both remaining Metro records, one of them spelled "metro".
    ASSERT_EQ(cli({"dbf-delete", file, "1", "3"}).code, 0);
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Talkgroup"}).out, "100\n16\n9\n");
    auto r = cli({"dbf-delete", file, "--filter", "UPPER(System) = \"METRO\""});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Talkgroup"}).out, "9\n");
    // Four of the five records are now marked, but all are still in the file and --with-deleted
    // counts them.
    EXPECT_EQ(cli({"dbf-query", file, "--with-deleted", "--count"}).out, "5\n");
}

TEST_F(DbfCli, DeleteHidesUntilPackRemoves) {
    ASSERT_EQ(cli({"dbf-delete", file, "2"}).code, 0);
    EXPECT_EQ(cli({"dbf-query", file, "--count"}).out, "4\n");
    EXPECT_EQ(cli({"dbf-query", file, "--count", "--with-deleted"}).out, "5\n");
    // The first 23 characters are exactly the version line (13) and the records line (10), line
    // ends included. The count given there includes records marked as deleted.
    EXPECT_EQ(cli({"dbf-info", file}).out.substr(0, 23), "version 0x03\nrecords 5\n");
    auto r = cli({"dbf-pack", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--count", "--with-deleted"}).out, "4\n");
    // Packing keeps the order but closes the gap: talkgroup 55 moves from record 3 to record 2, so
    // record numbers noted before a pack no longer hold.
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Talkgroup"}).out, "1203\n55\n16\n9\n");
}

// ---------------------------------------------------------------- other xBase readers

TEST_F(DbfCli, PythonDbfreadReadsOurValues) {
    if (!haveProgram("/usr/bin/python3")) GTEST_SKIP();
    // The strict setting makes the reader raise an error on a byte that cp1252 does not define
    // instead of replacing it, so a wrongly stored letter cannot slip through.
    auto r =
        runProcess({"/usr/bin/python3", "-c",
                    "import sys, dbfread\n"
                    "for rec in dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict'):\n"
                    "    print('|'.join(str(rec[k]) for k in "
                    "('SYSTEM','CH_NAME','CHANNEL','LOCKOUT','DATE','CUSTOMNUM')))\n",
                    file});
    // Python may be installed without the dbfread module. Only that case skips the test; any other
    // failure of the script is caught by the exit code check below.
    if (r.err.find("No module named") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    // None in the LOCKOUT column shows that an empty logical is stored as blank and not as F; a
    // stored F reads as False.
    EXPECT_EQ(r.out, "Metro|Zoë Dispatch|1|True|2024-03-15|7.0\n"
                     "metro|Fire 1|2|False|None|2.5\n"
                     "County|Café Ops|None|None|None|None\n"
                     "Metro|EMS|3|False|1999-12-31|-1.25\n"
                     "Airport|Tower|None|None|None|None\n");
}

TEST_F(DbfCli, PgdbfAndPerlXbaseReadOurValues) {
    if (!haveProgram("/usr/bin/pgdbf") || !haveProgram("/usr/bin/dbf_dump")) GTEST_SKIP();
    auto r = runProcess({"/usr/bin/pgdbf", "-s", "cp1252", file});
    ASSERT_EQ(r.code, 0) << r.err;
    // pgdbf writes SQL around the rows, so the test searches for the start of a row instead of
    // comparing the whole output.
    EXPECT_NE(r.out.find("Metro\t1203\tZoë Dispatch\tCity\tPolice\t\t\tA\t1\tt\t2024-03-15"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Airport\t9\tTower"), std::string::npos);
    r = runProcess({"/usr/bin/dbf_dump", "--fs", "|", "--fields", "system,talkgroup,channel,date", file});
    ASSERT_EQ(r.code, 0) << r.err;
    // dbf_dump prints dates as they are stored, which shows the eight-digit year, month, day form
    // in the file: 03/15/2024 is 20240315.
    EXPECT_EQ(r.out, "Metro|1203|1|20240315\nmetro|100|2|\nCounty|55||\nMetro|16|3|19991231\nAirport|9||\n");
}

TEST_F(DbfCli, PerlIndexDumpWalksOurTagsInOurOrder) {
    if (!haveProgram("/usr/bin/index_dump")) GTEST_SKIP();
    // Three kinds of key: two joined character fields, a unique tag, and a number turned into text
    // by STR. All three give character keys, which the fixed "--type char" below relies on.
    for (auto [tag, expr, flag] :
         {std::tuple{"Default", "UPPER(System)+UPPER(TalkgroupS)", ""},
          std::tuple{"Users", "UPPER(User)", "--unique"}, std::tuple{"Chan", "STR(Channel,5)", ""}}) {
        SCOPED_TRACE(tag);
        std::vector<std::string> args = {"dbf-index", file, tag, expr};
        // With --unique a key is held once. The users are CITY three times and blank twice, so
        // that tag lists two records instead of five, and both programs must pick the same two.
        if (*flag) args.push_back(flag);
        ASSERT_EQ(cli(args).code, 0);
        auto ours = cli({"dbf-query", file, "--order", tag, "--with-deleted", "--fields", "Talkgroup"});
        // Tag names are kept in upper case, as dbf-info shows, so the other program is asked for
        // the name in that form.
        std::string upper = tag;
        for (auto& ch : upper)
            ch = char(std::toupper(ch));
        auto dump = runProcess({"/usr/bin/index_dump", "--type", "char", "--tag", upper, dir.file("TG.CDX")});
        ASSERT_EQ(dump.code, 0) << dump.err;
        // index_dump prints "key recno" lines; map its record numbers to talkgroups.
        auto all = cli({"dbf-query", file, "--with-deleted", "--fields", "Talkgroup"});
        // Line n of the query is record n, because it runs without an order and includes deleted
        // records. A row left out would shift every number after it.
        std::vector<std::string> byRecno;
        std::istringstream a(all.out);
        for (std::string l; std::getline(a, l);)
            byRecno.push_back(l);
        std::string theirs;
        std::istringstream d(dump.out);
        for (std::string l; std::getline(d, l);) {
            // A key may contain blanks itself, so the record number is what follows the last blank
            // on the line.
            auto sp = l.find_last_of(' ');
            if (sp == std::string::npos) continue;
            // atol gives 0 for text that is not a number, and the lower bound below then fails
            // with the line shown. Both bounds protect the index into byRecno.
            long recno = std::atol(l.c_str() + sp + 1);
            ASSERT_GE(recno, 1) << l;
            ASSERT_LE(recno, long(byRecno.size())) << l;
            theirs += byRecno[size_t(recno - 1)] + "\n";
        }
        // Compares which records are in the tag as well as their order, since a missing or extra
        // entry changes the text too.
        EXPECT_EQ(theirs, ours.out) << dump.out;
    }
}

TEST(DbfCliForeign, ReadsTablesWrittenByPythonDbf) {
    if (!haveProgram("/usr/bin/python3")) GTEST_SKIP();
    TempDir dir;
    const std::string path = dir.file("PY.DBF");
    // The opposite direction: another program writes the table and ours reads it. A negative
    // number, an empty date, both logical values and accented letters are covered by two records.
    auto r = runProcess({"/usr/bin/python3", "-c",
                         "import sys, dbf, datetime\n"
                         "t = dbf.Table(sys.argv[1], 'NAME C(12); QTY N(6,2); DAY D; OK L', dbf_type='db3', "
                         "codepage='cp1252')\n"
                         "t.open(dbf.READ_WRITE)\n"
                         "t.append(('Zoë', 12.5, datetime.date(2023, 7, 4), True))\n"
                         "t.append(('Café crème', -3, None, False))\n"
                         "t.close()\n",
                         path});
    if (r.err.find("No module named") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    auto q = cli({"dbf-query", path});
    ASSERT_EQ(q.code, 0) << q.err;
    // N(6,2) fixes two decimals, so 12.5 prints as 12.50 and -3 as -3.00. The date that was None
    // becomes an empty column.
    EXPECT_EQ(q.out, "Zoë\t12.50\t07/04/2023\tT\nCafé crème\t-3.00\t\tF\n");
    EXPECT_TRUE(q.err.empty()) << q.err;
}

// A real full file system: a small tmpfs that an append of 3,000 records fills. Without a tag the
// records before the failure stay; with one the index file cannot follow, so none stay.
TEST(DbfCliFullDisk, AppendStopsWithAMessageAndLeavesAWholeTable) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    for (bool withTag : {false, true}) {
        SCOPED_TRACE(withTag ? "with a tag" : "without tags");
        const std::string mnt = dir.file(withTag ? "tagged" : "plain");
        std::filesystem::create_directory(mnt);
        // The table cannot fit: a record is 273 bytes (272 for the fields and one for the deletion
        // mark), so 3,000 need 819,000 bytes, while 96k gives 98,304.
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=96k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs";
        // Unmounts at the end of each round, also when an ASSERT returns early. It is destroyed
        // before dir, which was declared outside the loop, so the folder is no longer a mount
        // point when dir goes. MNT_DETACH lets the unmount succeed even if something still holds
        // the file system.
        struct Unmount {
            std::string path;
            ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        } unmount{mnt};
        const std::string file = mnt + "/FULL.DBF";
        ASSERT_EQ(cli({"dbf-create", file, "--fields", kTalkgroupFields}).code, 0);
        if (withTag) {
            // The tag is made while the table is empty and there is still room, so the shortage
            // strikes during the append.
            ASSERT_EQ(cli({"dbf-index", file, "Sys", "UPPER(System)"}).code, 0);
        }
        std::string input;
        for (int i = 0; i < 3000; ++i)
            input += "System " + std::to_string(i) + "\t" + std::to_string(i) + "\n";
        auto r = cli({"dbf-append", file}, input);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(withTag ? "none of the 3000 records" : "of 3000 records were appended"),
                  std::string::npos)
            << r.err;
        // Count, records and end marker agree for us and for another reader.
        auto info = cli({"dbf-info", file});
        ASSERT_EQ(info.code, 0);
        EXPECT_TRUE(info.err.empty()) << info.err;
        // Skips the eight characters of "records "; stol then stops at the end of the line.
        const long count = std::stol(info.out.substr(info.out.find("records ") + 8));
        // Without a tag some records must have been kept; with a tag the count must be exactly
        // zero.
        EXPECT_EQ(count > 0, !withTag);
        const auto bytes = readBytes(file);
        // In a DBF header, bytes 8 and 9 hold the header's length and bytes 10 and 11 the length
        // of a record, low byte first.
        const size_t header = bytes[8] | (bytes[9] << 8), recordLength = bytes[10] | (bytes[11] << 8);
        // The last 1 is the end marker checked below. A half-written record left at the end, or a
        // count in the header that was not brought up to date, would break this sum.
        EXPECT_EQ(bytes.size(), header + size_t(count) * recordLength + 1);
        EXPECT_EQ(bytes.back(), 0x1A);
        if (haveProgram("/usr/bin/python3")) {
            auto py = runProcess({"/usr/bin/python3", "-c",
                                  "import sys, dbfread; print(len(list(dbfread.DBF(sys.argv[1]))))", file});
            // A failing script, for instance without the dbfread module, only drops this extra
            // comparison; the checks above have already run.
            if (py.code == 0) {
                EXPECT_EQ(std::stol(py.out), count);
            }
        }
    }
}

TEST_F(DbfCli, UpdateAndRecallChangeRecordsWithDbfAppendsChecks) {
    // Made before the update on purpose, so that the update has a tag to keep in step with the
    // changed channel.
    ASSERT_EQ(cli({"dbf-index", file, "Chan", "STR(Channel,5)"}).code, 0);
    auto r = cli({"dbf-update", file, "2", "CH_Name=Fire Main", "Channel=9", "Date=01/02/2025"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        cli({"dbf-query", file, "--fields", "CH_Name,Channel,Date", "--filter", "Talkgroup = \"100\""}).out,
        "Fire Main\t9\t01/02/2025\n");
    // Blank channels sort first, here talkgroups 55 and 9, followed by channels 1, 3 and 9. Before
    // the update talkgroup 100 had channel 2 and stood ahead of 16.
    EXPECT_EQ(cli({"dbf-query", file, "--order", "Chan", "--fields", "Talkgroup"}).out,
              "55\n9\n1203\n16\n100\n")
        << "the tag follows the new value";
    // One call changes several records and fields: the filter matches records 1, 2 and 4, which is
    // why three equal rows come back.
    r = cli({"dbf-update", file, "--filter", "UPPER(System) = \"METRO\"", "Bank=Z", "Notes=Café"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Bank,Notes", "--filter", "Bank = \"Z\""}).out,
              "Z\tCafé\nZ\tCafé\nZ\tCafé\n");

    ASSERT_EQ(cli({"dbf-delete", file, "1", "4", "5"}).code, 0);
    // Records 2 and 3 were never deleted. Bringing back record 4 puts it in its old place, so the
    // rows stay in record order.
    r = cli({"dbf-recall", file, "4"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Talkgroup"}).out, "100\n55\n16\n");
    // The filter has to look at deleted records as well, or talkgroup 9 would not be found.
    // Talkgroup 55 matches although it is not deleted, and simply stays as it is.
    r = cli({"dbf-recall", file, "--filter", "Talkgroup = \"9\" .OR. Talkgroup = \"55\""});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"dbf-query", file, "--fields", "Talkgroup"}).out, "100\n55\n16\n9\n");

    // Record 1 is still marked as deleted at this point, yet the refusals below speak of a table
    // with 5 records: the limit for record numbers counts marked ones too.
    const auto before = readBytes(file);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"dbf-update", file, "2", "System=Much Too Long For Twenty"},
         "field SYSTEM: 24 characters do not fit its width of 20\n"},
        {{"dbf-update", file, "2", "Channel=abc"}, "field CHANNEL: "},
        {{"dbf-update", file, "2", "Talkgroup=ab\xff"}, "field TALKGROUP: invalid UTF-8 at byte 3\n"},
        {{"dbf-update", file, "2", "Talkgroup=中"},
         "The TALKGROUP field holds \"中\" (U+4E2D), which the table cannot store: it keeps only "
         "Windows-1252 "
         "characters.\n"},
        {{"dbf-update", file, "2", "Notes=a\tb"}, "field NOTES: control characters are not allowed\n"},
        {{"dbf-update", file, "2", "Nope=1"}, "no field named Nope\n"},
        {{"dbf-update", file, "2", "Channel"}, "not FIELD=VALUE: Channel"},
        {{"dbf-update", file, "9", "Channel=1"}, "no record 9 (the table has 5)\n"},
        {{"dbf-update", file, "2"}, "usage: "},
        {{"dbf-update", file, "--filter", "Channel >", "Channel=1"}, "Invalid Query Expression: "},
        {{"dbf-recall", file, "0"}, "not a record number: 0\n"},
        {{"dbf-recall", file}, "usage: "},
    };
    for (const auto& c : refused) {
        std::string trace;
        // The second argument is the path in the temporary folder; FILE stands in for it to keep
        // the trace short.
        for (size_t i = 0; i < c.args.size(); ++i)
            trace += i == 1 ? " FILE" : " " + c.args[i];
        SCOPED_TRACE(trace);
        r = cli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        // A message that ends in a line end is the whole of stderr and must match exactly; any
        // other is a part to be found in it.
        if (c.message.back() == '\n')
            EXPECT_EQ(r.err, c.message);
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(readBytes(file), before);
}

// The index file a new tag is written in names the table, so the next writer trusts it.
TEST_F(DbfCli, AFirstIndexCarriesItsStampAndAReadOnlyTableSaysSo) {
    auto r = cli({"dbf-index", file, "Sys", "UPPER(System)"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"dbf-append", file}, "Harbor\t77\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // The append follows straight after the table's first tag was made, so it has to accept the
    // index file without a word on stderr.
    EXPECT_EQ(r.err, "");

    // A file we may read but not write: a read-only file system for root, who may write any file.
    std::string readOnly = file;
    // Declared before anything is mounted, so it covers every return below. An empty path means
    // there was no mount, and the destructor then does nothing.
    struct Unmount {
        std::string path;
        ~Unmount() {
            if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount;
    if (::geteuid() == 0) {
        const std::string mnt = dir.file("ro");
        std::filesystem::create_directory(mnt);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
        // Set straight after the mount succeeds, so a failing copy below still gets its file
        // system unmounted.
        unmount.path = mnt;
        readOnly = mnt + "/TG.DBF";
        std::filesystem::copy_file(file, readOnly);
        std::filesystem::copy_file(dir.file("TG.CDX"), mnt + "/TG.CDX");
        // Table and index are copied while the file system can still be written; only then is it
        // remounted read-only. A remount goes by the mount point, so source and type can be null.
        ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        ::chmod(file.c_str(), 0444);
    }
    // The input passed with every run matters to dbf-append, which needs a row to add; the other
    // two name their change in the arguments.
    for (const auto& args : std::vector<std::vector<std::string>>{{"dbf-delete", readOnly, "1"},
                                                                  {"dbf-update", readOnly, "1", "Bank=Q"},
                                                                  {"dbf-append", readOnly}}) {
        SCOPED_TRACE(args[0]);
        r = cli(args, "x\n");
        EXPECT_EQ(r.code, 2);
        // The message must begin with the table's path. What follows the semicolon is left open,
        // so the test does not depend on that wording.
        EXPECT_EQ(r.err.rfind(readOnly + ": table is read-only; ", 0), 0u) << r.err;
    }
}
