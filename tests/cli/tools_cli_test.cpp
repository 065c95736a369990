// quorvane-cli convert and sizecode: the converter window's boxes and the size code helper's
// captions as lines, bad input refused with exit 2 and one line on stderr.
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv::test;

namespace {
ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), QV_CLI_PATH);
    return runProcess(args);
}
} // namespace

TEST(ToolsCli, ConvertPrintsTheThreeBoxes) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"convert", "dec", "1234"}, "decimal 1234\nhex 04D2\nafs 09-102\n"},
        {{"convert", "dec", "70000"}, "decimal 70000\nhex 11170\nafs 02-140\n"},
        {{"convert", "hex", "7ff"}, "decimal 2047\nhex 7ff\nafs 15-157\n"},
        {{"convert", "hex", ""}, "decimal 0\nhex \nafs 00-000\n"},
        {{"convert", "hex", "FFFFFFFF"}, "decimal -1\nhex FFFFFFFF\nafs 15-157\n"},
        {{"convert", "afs", "09-102"}, "decimal 1234\nhex 04D2\nafs 09-102\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        auto r = cli(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(ToolsCli, ConvertRefusesBadInput) {
    struct Case {
        std::vector<std::string> args;
        const char* err; // null: any one line
    } cases[] = {
        {{"convert", "dec", "12a"}, "This is not a decimal number.\n"},
        {{"convert", "hex", "12g"}, "This is not a hexadecimal number.\n"},
        {{"convert", "afs", "9-102"}, nullptr},
        {{"convert", "dec", "99999999999"}, nullptr},
        {{"convert", "hex", "123456789"}, nullptr},
        {{"convert", "oct", "7"}, nullptr},
        {{"convert", "dec"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = cli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        if (c.err)
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ToolsCli, SizecodePrintsTwelveReadingsAndTheIdColour) {
    auto r = cli({"sizecode", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 001-02 black\n2 000-01 black\n3 000-00 red\n4 000-00 red\n5 000-03 black\n"
                     "6 000-03 black\n7 000-01 black\n8 000-00 red\n9 000-00 red\n10 000-00 red\n"
                     "11 000-00 red\n12 000-00 red\nid red\n");
    r = cli({"sizecode", "$30"});
    EXPECT_EQ(r.out.substr(r.out.rfind("id ")), "id green\n") << "48 read through the whole-integer rule";
    for (const char* bad : {"12a", "", "42 "}) {
        r = cli({"sizecode", bad});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
