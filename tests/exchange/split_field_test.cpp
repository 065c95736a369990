#include "support/temp_dir.h"

#include "exchange/split_field.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

using exchange::SplitField;

TEST(SplitField, CutsNumberedFieldsByTheImportRules) {
    struct Case {
        const char* line;
        char delimiter;
        int position, longest;
        const char* expected;
    } cases[] = {
        {"a,b,c", ',', 1, 20, "a"},
        {"a,b,c", ',', 3, 20, "c"},
        {",b", ',', 1, 20, ""},             // a leading delimiter: field 1 is empty
        {"a,b", ',', 5, 20, ""},            // beyond the last field
        {"a\tb,c\td", '\t', 2, 20, "b,c"},  // only the chosen delimiter splits
        {"\"Fire\",x", ',', 1, 20, "Fire"}, // quotes around a value go
        {"x\"yz", ',', 1, 20, "\"y"},       // first and last character go wherever the quote is
        {"\"\"", ',', 1, 20, "\"\""},       // two characters: kept
        {"\"a,b\"", ',', 1, 20, "\"a"},     // a delimiter inside quotes still splits; two characters stay
        {"\"say \"\"hi\"\"\"", ',', 1, 20, "say \"\"hi\"\""}, // doubled quotes stay doubled
        {" padded ", ',', 1, 20, " padded "},                 // blanks are kept
        {"abcdefghij", ',', 1, 4, "abcd"},                    // cut to the field's length
        {"\"abcdef\"", ',', 1, 4, "abcd"},                    // after the quotes went
        {"a,b", ',', 0, 20, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitField(c.line, c.delimiter, c.position, c.longest), c.expected)
            << c.line << " #" << c.position;
}

TEST(SplitField, TheDelimiterAndTheFieldListComeFromTheFirstLine) {
    EXPECT_EQ(exchange::chooseDelimiter("a\tb,c"), '\t');
    EXPECT_EQ(exchange::chooseDelimiter("a,b"), ',');
    EXPECT_EQ(exchange::chooseDelimiter("abc"), '\t');
    EXPECT_EQ(exchange::fieldListItems("Talkgroup ID,,x", ','), (QStringList{"Talkgroup ", "2 Blank", "x"}));
    EXPECT_EQ(exchange::fieldListItems("", ','), QStringList{"1 Blank"});
}

TEST(SplitField, LinesEndAtCrLfLfOrCrAndATrailingEmptyLineCounts) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    auto lines = [&](const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        exchange::LineReader in(QString::fromStdString(path));
        std::vector<std::string> out;
        std::string line;
        while (in.next(line))
            out.push_back(line);
        return out;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(lines("a\r\nb\r\n"), (L{"a", "b"}));
    EXPECT_EQ(lines("a\nb"), (L{"a", "b"}));
    EXPECT_EQ(lines("a\rb\r"), (L{"a", "b"}));
    EXPECT_EQ(lines("a\r\n\r\n"), (L{"a", ""}));
    EXPECT_EQ(lines(""), L{});
    EXPECT_EQ(lines(std::string(700, 'x') + "\r\n"), L{std::string(700, 'x')}); // read whole, never cut
    exchange::LineReader missing(QString::fromStdString(dir.file("none.txt")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.error().startsWith("Cannot open ")) << missing.error().toStdString();
}

} // namespace
} // namespace qv::test
