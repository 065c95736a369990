// xBase expressions over in-memory records: parsing, filters, text functions, index keys, code page.
#include "engine/codepage.h"
#include "engine/expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace qv::engine;

namespace {

// Lays the fields out back to back and overwrites whatever offset the caller gave. Counting starts
// at 1 because byte 0 of a record is the deletion mark, so with the layout below SYSTEM sits at 1,
// TALKGROUPS at 21 and CHANNEL at 32.
FieldList makeFields(std::initializer_list<FieldDef> defs) {
    FieldList fields;
    uint32_t offset = 1;
    for (FieldDef f : defs) {
        f.offset = offset;
        offset += f.width;
        fields.push_back(f);
    }
    return fields;
}

// One shared layout, built on first use. Because it is static, the references that Record::field
// returns into it stay valid for the whole run.
const FieldList& fields() {
    static const FieldList f = makeFields({
        {"SYSTEM", 'C', 20, 0, 0},
        {"TALKGROUPS", 'C', 11, 0, 0},
        {"CHANNEL", 'N', 5, 0, 0},
        {"CUSTOMNUM", 'N', 9, 5, 0},
        {"LOCKOUT", 'L', 1, 0, 0},
        {"DATE", 'D', 8, 0, 0},
        {"COUNT", 'I', 4, 0, 0},
        {"RATIO", 'B', 8, 0, 0},
        {"PRICE", 'Y', 8, 0, 0},
        {"NOTES", 'M', 10, 0, 0},
    });
    return f;
}

// A blank record of the layout above; values are written as a DBF stores them.
struct Record {
    // The size is the deletion byte plus the widths in fields(), 85 in all, and must be changed
    // together with that list. The blank fill also covers COUNT, RATIO and PRICE, which are
    // binary, so those hold no meaningful number until setBinary writes them.
    std::vector<uint8_t> bytes;
    Record() : bytes(1 + 20 + 11 + 5 + 9 + 1 + 8 + 4 + 8 + 8 + 10, ' ') {}

    // The result of findField is used as an index at once, so the name has to be in the layout.
    // Case does not matter: the tests ask for "System" and get SYSTEM.
    const FieldDef& field(const char* name) const { return fields()[findField(fields(), name)]; }
    // Numbers are right-aligned and everything else left-aligned: "12" in CHANNEL becomes three
    // blanks and 12, while "1001" in TALKGROUPS is followed by seven blanks. The full width is
    // written each time, so nothing of a longer earlier value remains when a test reuses a record.
    // The value must fit the field.
    Record& set(const char* name, std::string value) {
        const FieldDef& f = field(name);
        EXPECT_LE(value.size(), f.width) << name;
        if (f.type == 'N') value.insert(0, f.width - value.size(), ' ');
        value.resize(f.width, ' ');
        std::memcpy(bytes.data() + f.offset, value.data(), f.width);
        return *this;
    }
    // Copies as many bytes as T has, not as many as the field has, so the argument type must match
    // the stored width: int32_t for COUNT, double for RATIO, int64_t for PRICE. That is why
    // callers spell the integer types out.
    template <typename T> Record& setBinary(const char* name, T value) {
        std::memcpy(bytes.data() + field(name).offset, &value, sizeof value); // little-endian host
        return *this;
    }
    // An asterisk in byte 0 marks the record as deleted and a blank there means it is live.
    // DELETED() is tested against this byte.
    Record& deleted() {
        bytes[0] = '*';
        return *this;
    }
    const uint8_t* data() const { return bytes.data(); }
};

std::unique_ptr<Expression> parse(const std::string& text) {
    return Expression::parse(text, fields());
}

// Gives back the parser's message, or "(parsed)" when there was no error, so that an expression
// accepted by mistake shows up as a plain text mismatch. Exceptions of another type are not caught
// and fail the test.
std::string errorOf(const std::string& text, const FieldList& f = fields()) {
    try {
        Expression::parse(text, f);
    } catch (const ExpressionError& e) {
        return e.what();
    }
    return "(parsed)";
}

// The buffer is sized from keyLength() before key() fills it. Returning a std::string lets the
// tests compare keys with < and ==, which go byte by byte as unsigned values, like memcmp.
std::string keyOf(const Expression& e, const Record& r) {
    std::string key(e.keyLength(), '\0');
    e.key(r.data(), reinterpret_cast<uint8_t*>(key.data()));
    return key;
}

// The length 8 is passed explicitly because encoded numbers contain zero bytes; without it the
// string would end at the first one.
std::string numericKey(double v) {
    uint8_t out[8];
    encodeNumericKey(v, out);
    return std::string(reinterpret_cast<const char*>(out), 8);
}

// The record with every text, number, logical and date column filled in. Most expected values
// below come from it: SYSTEM is 9 characters plus 11 blanks, CHANNEL is 12 and the date is 15
// March 2024.
Record metro() {
    return Record()
        .set("System", "Metro P25")
        .set("TalkgroupS", "1001")
        .set("Channel", "12")
        .set("CustomNum", "-3.25000")
        .set("Lockout", "T")
        .set("Date", "20240315");
}

// The counterpart of metro(): TALKGROUPS, CHANNEL, CUSTOMNUM and DATE stay blank, so it shows how
// blank fields read (number 0, empty date), and it carries the deletion mark.
Record county() {
    return Record().set("System", "county fire").set("Lockout", "F").deleted();
}

} // namespace

// Positions in the messages count from 1. In System = "abc the opening quote is the tenth
// character, hence "at 10". A wrong operand is reported where the operand starts (Channel in
// Lockout OR Channel is at 12), a failed comparison where its operator stands (the = in System = 1
// is at 8).
TEST(ExpressionParse, RejectsBadInputWithMessageNamingTheFault) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"", "empty expression"},
        {"  \t ", "empty expression"},
        {"Foo = 1", "unknown field Foo"},
        {"BOGUS(System)", "unknown function BOGUS"},
        {"System = \"abc", "unterminated string at 10"},
        {"System = [abc", "unterminated string at 10"},
        {"(System = \"a\"", "expected ')' at end of expression"},
        {"System = \"a\")", "unexpected ')' at 13"},
        {"Channel = ", "unexpected end of expression"},
        {"Lockout AND", "unexpected end of expression"},
        {"1 2", "unexpected '2' at 3"},
        {"Lockout .X. Lockout", "unexpected '.' at 9"},
        {"System = \x01", "unexpected character 1 at 10"},
        {"System = ;", "unexpected ';' at 10"},
        {"UPPER(Channel)", "UPPER argument 1 needs text, got number at 7"},
        {"System .AND. TalkgroupS", "operator .AND. needs a logical value, got text at 1"},
        {"Lockout OR Channel", "operator .OR. needs a logical value, got number at 12"},
        {"!System", "operator .NOT. needs a logical value, got text"},
        {"System = 1", "cannot compare text with number at 8"},
        {"Date > \"2024\"", "cannot compare date with text"},
        {"Lockout < .T.", "logical values can only be compared for equality"},
        {"System $ Channel", "operator $ needs text on both sides"},
        {"Date + Date", "operator + cannot combine date and date"},
        {"-System", "unary - needs number, got text"},
        {"STR(Channel, 1, 2, 3)", "STR takes 1 to 3 arguments, got 4"},
        {"UPPER()", "UPPER takes 1 argument, got 0"},
        {"UPPER(System, System)", "UPPER takes 1 argument, got 2"},
        {"DELETED(1)", "DELETED takes no arguments, got 1"},
        {"STR(Channel, Channel)", "STR width must be a constant number"},
        {"STR(Channel, 0)", "STR width must be 1 to 255"},
        {"STR(Channel, 5, -1)", "STR decimals must be 0 to 255"},
        {"TRANSFORM(Lockout, \"Q\")", "TRANSFORM picture \"Q\" is not supported for logical"},
        {"TRANSFORM(Channel)", "TRANSFORM of a number is not supported"},
        {"TRANSFORM(Lockout, System)", "TRANSFORM picture must be a constant text"},
        {"IIF(Lockout, 1, \"a\")", "IIF branches must have the same type, got number and text"},
        {"UPPER(System", "expected ',' or ')' at end of expression"},
        {"TRAN(Lockout, \"L\")x", "unexpected 'x' at 19"},
        {std::string(300, '(') + "Lockout" + std::string(300, ')'), "expression nested too deeply"},
        {std::string(300, '!') + "Lockout", "expression nested too deeply"},
        {std::string(300, '-') + "1", "expression nested too deeply"},
        {"\"" + std::string(70000, 'x') + "\"", "text literal longer than 65535 characters"},
    };
    // Only the beginning of the message is compared, as far as the expected text goes. A row may
    // therefore leave out the position or any other tail it does not want to pin down.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text).substr(0, c.message.size()), c.message) << c.text;
}

// Two separate limits are at work here, nesting depth and text width. A sum of numbers runs into
// the first, a long concatenation only into the second.
TEST(ExpressionParse, LongChainsStayBoundedAndLongFlatJunctionsParse) {
    std::string sum = "Channel";
    for (int i = 0; i < 1500; ++i)
        sum += "+Channel";
    EXPECT_EQ(errorOf(sum), "expression nested too deeply");

    // OR and concatenation chains are flat, so long ones are fine.
    std::string anyOf = "Channel = 0";
    // Together with the term above this makes 2000 comparisons, for 0 to 1999. CHANNEL is 12 in
    // metro(), so exactly one of them holds and the whole junction has to come out true.
    for (int i = 1; i < 2000; ++i)
        anyOf += " OR Channel = " + std::to_string(i);
    const auto e = parse(anyOf);
    EXPECT_TRUE(e->test(metro().data()));
    std::string text = "System";
    for (int i = 0; i < 1000; ++i)
        text += "+TalkgroupS";
    // Static width of one SYSTEM and 1000 TALKGROUPS, 11020, with trailing blanks counted.
    EXPECT_EQ(parse(text)->keyLength(), 20 + 11 * 1000);
    for (int i = 0; i < 6000; ++i)
        text += "+TalkgroupS";
    // With 7000 TALKGROUPS the width is 20 + 77000 = 77020, past the limit of 65535, so the parser
    // refuses the text for its width and not for its depth. The 34 characters compared end just
    // after "characters ", which leaves the rest of the message open.
    EXPECT_EQ(errorOf(text).substr(0, 34), "text longer than 65535 characters ");
}

// Runs each filter on a filled and on a mostly blank, deleted record. Some rows pin down less
// obvious rules: division by zero gives 0, % takes the sign of the divisor (-7 % 3 is 2), .AND.
// binds tighter than .OR., and in Channel=12.AND.Lockout the point belongs to the operator, not to
// the number.
TEST(ExpressionFilter, EvaluatesAgainstRecords) {
    const Record a = metro(), b = county();
    const struct {
        std::string text;
        // Expected result for metro() and for county(). Ordering follows the same cut to the right
        // side's length as =: UPPER(System) > "COUNTY" is false for county() because the first six
        // characters are equal, while >= is true.
        bool onMetro, onCounty;
    } cases[] = {
        // SET EXACT OFF: the left side over the length of the right one.
        {"System = \"Metro\"", true, false},
        {"System = \"Metro P25\"", true, false},
        {"System = \"Metro P25" + std::string(11, ' ') + "\"", true, false},
        {"System = \"Metro P25" + std::string(12, ' ') + "\"", false, false}, // longer than the field
        {"System = \"\"", true, true},
        {"TalkgroupS = \"\"", true, true},
        {"\"Metro\" = \"Metro P25\"", false, false},
        {"\"Metro P25\" = \"Metro\"", true, true},
        {"System <> \"Metro\"", false, true},
        {"System # \"Metro\"", false, true},
        {"System != \"Metro\"", false, true},
        {"System = \"metro\"", false, false},
        {"UPPER(System) = \"METRO\"", true, false},
        {"UPPER(System) < \"N\"", true, true},
        {"UPPER(System) > \"COUNTY\"", true, false},
        {"UPPER(System) >= \"COUNTY\"", true, true},
        {"UPPER(System) <> \"COUNTY FIRE\"", true, false},
        {"UPPER(System) = \"METRO P25" + std::string(12, ' ') + "\"", false, false},
        {"UPPER(System) == \"METRO P25\"", false, false},
        {"UPPER(TRIM(System)) == \"METRO P25\"", true, false},
        {"System < \"N\"", true, false}, // bytewise: lower case sorts after upper case
        {"System > \"Metro\"", false, true},
        {"System >= \"Metro\"", true, true},
        {"System <= \"Metro\"", true, false},
        {"\"ab\" < \"abc\"", true, true},
        {"\"abc\" > \"ab\"", false, false},
        {"\"abc\" >= \"ab\"", true, true},
        // == is exact: whole texts, trailing blanks included.
        {"System == \"Metro P25\"", false, false},
        {"TRIM(System) == \"Metro P25\"", true, false},
        {"System == \"Metro P25" + std::string(11, ' ') + "\"", true, false},
        {"\"abc\" == \"ab\"", false, false},
        // $: left contained in right.
        {"\"P25\" $ System", true, false},
        {"\"fire\" $ System", false, true},
        {"\"\" $ System", false, false},
        {"System $ \"Metro P25\"", false, false}, // the field keeps its blanks
        {"TRIM(System) $ \"The Metro P25 system\"", true, false},
        // Logic with and without points, any case, with the usual precedence.
        {"Lockout .AND. System = \"Metro\"", true, false},
        {"Lockout and System = \"county\"", false, false},
        {"Lockout OR System = \"county\"", true, true},
        {"lockout .or. .not. lockout", true, true},
        {"NOT Lockout", false, true},
        {"not(Lockout)", false, true},
        {"!Lockout", false, true},
        {".NOT. System = \"Metro\"", false, true},
        {"Lockout .OR. Channel = 0 .AND. System = \"x\"", true, false},
        {"(Lockout .OR. Channel = 0) .AND. System = \"x\"", false, false},
        {".T.", true, true},
        {".f. OR .y.", true, true},
        {"Lockout = .T.", true, false},
        {"Lockout <> .F.", true, false},
        {"Lockout = !DELETED()", true, true},
        {"DELETED()", false, true},
        // Names in any case.
        {"system = \"Metro\" AND sYsTeM = \"Metro\"", true, false},
        {"Upper(system) = \"METRO\"", true, false},
        {"SYSTEM = 'Metro' AND SYSTEM = [Metro]", true, false},
        // Numbers, including blank fields.
        {"Channel = 12", true, false},
        {"Channel = 0", false, true},
        {"Channel > 5 AND Channel < 13", true, false},
        {"Channel + 1 = 13", true, false},
        {"Channel * 2 - 4 = 20", true, false},
        {"Channel / 0 = 0", true, true},
        {"Channel % 5 = 2", true, false},
        {"-7 % 3 = 2", true, true},
        {"CustomNum = -3.25", true, false},
        {"CustomNum < 0", true, false},
        {"-CustomNum = 3.25", true, false},
        {"1.5 + .5 = 2", true, true},
        {"Channel=12.AND.Lockout", true, false},
        // Dates: the empty date sorts before every date.
        {"Date = CTOD(\"03/15/2024\")", true, false},
        {"Date > CTOD(\"12/31/23\")", true, false},
        {"Date < CTOD(\"01/01/0001\")", false, true},
        {"EMPTY(Date)", false, true},
        {"Date + 1 = CTOD(\"03/16/2024\")", true, false},
        {"Date - CTOD(\"03/01/2024\") = 14", true, false},
        {"DTOS(Date) = \"2024\"", true, false},
        // Other helpers.
        {"EMPTY(TalkgroupS)", false, true},
        {"EMPTY(Channel) AND EMPTY(CustomNum)", false, true},
        {"LEFT(System, 3) == \"Met\"", true, false},
        {"SUBSTR(System, 7, 3) == \"P25\"", true, false},
        {"SUBS(System, 7) = \"P25\"", true, false},
        {"RIGHT(TRIM(System), 4) == \"fire\"", false, true},
        {"VAL(TalkgroupS) = 1001", true, false},
        {"VAL(\"  -12.5abc\") = -12.5", true, true},
        {"LEN(System) = 20 AND LEN(TRIM(System)) = 9", true, false},
        {"AT(\"P\", System) = 7", true, false},
        {"IIF(Lockout, Channel, 99) = 12", true, false},
        {"ALLTRIM(\"  x  \") == \"x\" AND LTRIM(\" x \") == \"x \" AND RTRIM(\" x \") == \" x\"", true, true},
        {"LOWER(System) = \"metro p25\"", true, false},
        {"ROUND(2.675, 2) = 2.68 AND INT(-2.5) = -2 AND ABS(-2) = 2", true, true},
        {"System - \"!\" = \"Metro P25!\"", true, false},
    };
    // A row that does not parse is recorded as a failure and skipped, so one bad expression does
    // not hide the results of the rows after it.
    for (const auto& c : cases) {
        std::unique_ptr<Expression> e;
        try {
            e = parse(c.text);
        } catch (const ExpressionError& err) {
            ADD_FAILURE() << c.text << ": " << err.what();
            continue;
        }
        // An expression of another type ends the test here, before test() is called on it.
        ASSERT_EQ(e->type(), ValueType::Logical) << c.text;
        EXPECT_EQ(e->test(a.data()), c.onMetro) << c.text;
        EXPECT_EQ(e->test(b.data()), c.onCounty) << c.text;
    }
}

// A word is taken as a field or as an operator depending on where it stands. The record holds NOT
// = T, AND = F and OR = T, so NOT NOT is .NOT. T, which is false, AND OR OR is F .OR. T, which is
// true, and AND AND OR is F .AND. T, which is false.
TEST(ExpressionFilter, WordOperatorsGiveWayToFieldsOfTheSameName) {
    const FieldList f = makeFields({{"NOT", 'L', 1, 0, 0}, {"AND", 'L', 1, 0, 0}, {"OR", 'L', 1, 0, 0}});
    // The first byte is the deletion mark; the three logical fields follow at offsets 1 to 3.
    std::vector<uint8_t> rec = {' ', 'T', 'F', 'T'};
    EXPECT_TRUE(Expression::parse("NOT", f)->test(rec.data()));
    EXPECT_FALSE(Expression::parse("NOT NOT", f)->test(rec.data()));
    EXPECT_TRUE(Expression::parse("NOT AND", f)->test(rec.data()));     // .NOT. AND
    EXPECT_TRUE(Expression::parse("AND OR OR", f)->test(rec.data()));   // AND .OR. OR
    EXPECT_FALSE(Expression::parse("AND AND OR", f)->test(rec.data())); // AND .AND. OR
}

// Reads each column type through evaluateText. PRICE is stored as an integer count of
// ten-thousandths, so 123456 reads as 12.3456. Results show at most 15 significant digits, which
// turns 0.1 + 0.2 into 0.3 and 1 / 3 into fifteen threes.
TEST(ExpressionFields, EveryStoredTypeReads) {
    Record r = metro();
    r.setBinary("Count", int32_t{-123456}).setBinary("Ratio", 0.25).setBinary("Price", int64_t{123456});
    // Copies exactly the 10 bytes of the field, without the literal's terminating zero. The
    // expected value shows that the column reads as these stored characters.
    std::memcpy(r.bytes.data() + r.field("Notes").offset, "0000000042", 10);
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {"Count", "-123456"},
        {"Ratio * 4", "1"},
        {"Price", "12.3456"},
        {"Notes", "0000000042"},
        {"CustomNum", "-3.25"},
        {"Channel", "12"},
        {"Lockout", "T"},
        {"Date", "03/15/2024"},
        {"System", "Metro P25           "},
        {"0.1 + 0.2", "0.3"},
        {"1 / 3", "0.333333333333333"},
        {"10000000 * 10000000", "100000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text)->evaluateText(r.data()), c.value) << c.text;

    // Logical fields: T t Y y are true; numbers that do not parse read as 0.
    const struct {
        const char* stored;
        bool value;
    } logicals[] = {{"T", true},  {"t", true},  {"Y", true},  {"y", true},
                    {"F", false}, {"N", false}, {" ", false}, {"?", false}};
    // set() changes r in place and returns it, so data() already sees the new value. The same
    // record goes on through the loops below, each of which overwrites only the column it reads.
    for (const auto& l : logicals)
        EXPECT_EQ(parse("Lockout")->test(r.set("Lockout", l.stored).data()), l.value);
    // A field with any unreadable part counts as 0 as a whole: "1 2" does not give 1. The VAL
    // function is more lenient and takes the leading number, so VAL("  -12.5abc") is -12.5 in the
    // filter test above.
    for (const char* bad : {"*****", "1 2", "--1", "1.2.3", "abc", "."})
        EXPECT_EQ(parse("Channel")->evaluateText(r.set("Channel", bad).data()), "0") << bad;
    EXPECT_EQ(parse("Channel")->evaluateText(r.set("Channel", "1e3").data()), "1000");
    EXPECT_EQ(parse("Channel")->evaluateText(r.set("Channel", "-0.5").data()), "-0.5");
    // A missing digit, a day that does not exist, dashes in place of digits and a blank field all
    // read as the empty date. It still prints 10 characters wide, so columns and keys keep their
    // width.
    for (const char* bad : {"2024021 ", "20240230", "2024-1-1", "        "})
        EXPECT_EQ(parse("Date")->evaluateText(r.set("Date", bad).data()), "  /  /    ") << bad;
}

// STR is 10 wide with no decimals unless told otherwise. A number that does not fit becomes
// asterisks: -3 needs two places, so width 1 gives "*". The - operator moves the left side's
// trailing blanks to the end, so the result keeps its full width of 21.
TEST(ExpressionText, FunctionsRenderFixedWidths) {
    const Record a = metro(), b = county();
    const struct {
        const char* text;
        std::string onMetro, onCounty;
    } cases[] = {
        {"UPPER(System)", "METRO P25           ", "COUNTY FIRE         "},
        {"UPPE(System) + TalkgroupS", "METRO P25           1001       ", "COUNTY FIRE                    "},
        {"STR(Channel)", "        12", "         0"},
        {"STR(Channel, 5)", "   12", "    0"},
        {"STR(CustomNum, 9, 5)", " -3.25000", "  0.00000"},
        {"STR(CustomNum, 6, 1)", "  -3.3", "   0.0"}, // half away from zero
        {"STR(CustomNum, 2)", "-3", " 0"},
        {"STR(CustomNum, 1)", "*", "0"},
        {"DTOC(Date)", "03/15/2024", "  /  /    "},
        {"DTOS(Date)", "20240315", "        "},
        {"TRANSFORM(Lockout, \"L\")", "T", "F"},
        {"TRANSFORM(Lockout, \"l\")", "T", "F"},
        {"TRANSFORM(Lockout, \"Y\")", "Y", "N"},
        {"TRANSFORM(Lockout)", ".T.", ".F."},
        {"TRANSFORM(System, \"@!\")", "METRO P25           ", "COUNTY FIRE         "},
        {"TRANSFORM(Date)", "03/15/2024", "  /  /    "},
        {"IIF(Lockout, \"yes\", \"no\")", "yes", "no"},
        {"TRIM(System) + \"|\"", "Metro P25|", "county fire|"},
        {"System - \"|\"", "Metro P25|           ", "county fire|         "},
    };
    // The expression is parsed once and run on both records, so anything it kept from the first
    // would show in the second result.
    for (const auto& c : cases) {
        const auto e = parse(c.text);
        EXPECT_EQ(e->evaluateText(a.data()), c.onMetro) << c.text;
        EXPECT_EQ(e->evaluateText(b.data()), c.onCounty) << c.text;
    }
}

// Rounding works on the decimal number as written: 2.675 and 1.005 lie slightly below the half in
// binary, yet give 2.68 and 1.01. A result that rounds to zero loses its minus sign. When the
// width is short, decimals go first: 9.96 with one decimal would be 10.0, four characters, so
// width 3 gives " 10". Asterisks come only when the whole part does not fit.
TEST(ExpressionText, StrRoundsAlignsAndOverflowsLikeXBase) {
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {"STR(12)", "        12"},
        {"STR(-12)", "       -12"},
        {"STR(0.5)", "         1"},
        {"STR(-0.5)", "        -1"},
        {"STR(-0.4)", "         0"},
        {"STR(1234567890)", "1234567890"},
        {"STR(12345678901)", "**********"},
        {"STR(123456, 5)", "*****"},
        {"STR(-1234, 4)", "****"},
        {"STR(2.675, 5, 2)", " 2.68"},
        {"STR(1.005, 4, 2)", "1.01"},
        {"STR(1.5, 6, 3)", " 1.500"},
        {"STR(3.14159, 4, 3)", "3.14"}, // decimals give way before the whole part does
        {"STR(9.96, 3, 1)", " 10"},
        {"STR(123.456, 3, 2)", "123"},
        {"STR(0.001, 8, 2)", "    0.00"},
        {"STR(-0.001, 8, 2)", "    0.00"},
        {"STR(1.5, 10, 20)", "1.50000000"},
        {"STR(100000000000000000000, 25)", "    100000000000000000000"},
        {"STR(1 / 3, 20, 18)", "0.333333333333333000"},
    };
    for (const auto& c : cases) {
        const auto e = parse(c.text);
        // The width comes from the STR arguments alone, so it has to match even when the value is
        // asterisks or was given fewer decimals.
        EXPECT_EQ(e->keyLength(), c.value.size()) << c.text;
        // These expressions use constants only and read no field, so they can be evaluated without
        // a record.
        EXPECT_EQ(e->evaluateText(nullptr), c.value) << c.text;
    }
}

// The two strings pair up by position, so each must keep the order of the other. The last pair is
// FF and 9F: this capital lies outside the usual distance of 32 between lower and upper case.
TEST(ExpressionText, UpperAndLowerCoverWindows1252Letters) {
    // a-z, the accented lower-case letters and the four letters 1252 keeps in 0x80-0x9F.
    std::string lower = "az\xE0\xE9\xF0\xFE\x9A\x9C\x9E\xFF";
    std::string upper = "AZ\xC0\xC9\xD0\xDE\x8A\x8C\x8E\x9F";
    // Unchanged: division sign, sharp s, micro, digits, punctuation.
    const std::string same = "\xF7\xDF\xB5\xD7"
                             "09 !";
    // The unchanged bytes go through both functions. Sharp s and micro are among them because 1252
    // has no capital for either. Their literal is split in two, since a hex escape would otherwise
    // swallow the digits 0 and 9 that follow it.
    EXPECT_EQ(parse("UPPER(\"" + lower + same + "\")")->evaluateText(nullptr), upper + same);
    EXPECT_EQ(parse("LOWER(\"" + upper + same + "\")")->evaluateText(nullptr), lower + same);
    for (int c = 0; c < 256; ++c) {
        const unsigned char u = upper1252(static_cast<unsigned char>(c));
        if (u != c) {
            EXPECT_EQ(upper1252(u), u) << c; // upper case is a fixed point
        }
    }
}

// A key has one fixed length for all records, 20 + 11 = 31 here, taken from the expression and not
// from the value.
TEST(ExpressionKeys, CharacterKeysKeepFullWidthsSoTheFirstFieldSortsFirst) {
    const auto e = parse("UPPER(System)+UPPER(TalkgroupS)");
    EXPECT_EQ(e->keyType(), 'C');
    ASSERT_EQ(e->keyLength(), 31);
    EXPECT_EQ(keyOf(*e, metro()), "METRO P25           1001       ");

    // Full widths keep "A" before "AB" whatever follows; run together, "AZ9" would sort after "AB1".
    const Record r1 = Record().set("System", "A").set("TalkgroupS", "Z9");
    const Record r2 = Record().set("System", "AB").set("TalkgroupS", "1");
    // The second byte decides: a blank (20 hex) in the first key against B (42 hex) in the second.
    // TALKGROUPS is not reached.
    EXPECT_LT(keyOf(*e, r1), keyOf(*e, r2));

    // Variable-width parts are padded to the static width.
    const auto trimmed = parse("TRIM(System)");
    // The trimmed value has 9 characters, but TRIM can return up to the full field, so the key
    // keeps 20 and the rest is filled with blanks.
    ASSERT_EQ(trimmed->keyLength(), 20);
    EXPECT_EQ(keyOf(*trimmed, metro()), "Metro P25           ");
    const auto mixed =
        parse("IIF(Lockout, \"ab\", \"abcd\") + STR(Channel, 3) + DTOC(Date) + TRANSFORM(Lockout, \"L\")");
    // The IIF part counts with its longer branch, 4. For metro() it yields "ab", so the value has
    // 2 + 3 + 10 + 1 = 16 characters and two blanks fill the key up to 18.
    ASSERT_EQ(mixed->keyLength(), 4 + 3 + 10 + 1);
    // IIF keeps the branch's own length, as xBase does, so the padding lands at the end.
    EXPECT_EQ(keyOf(*mixed, metro()), "ab 1203/15/2024T  ");
}

// A filter that asks a key's leading field for equality names the stretch of the tag its records
// lie in; anything else (another case mapping, another field first, .OR., .NOT., an order
// comparison) names none, and the caller reads every record.
TEST(ExpressionKeys, FilterNamesTheKeyPrefixItsRecordsShare) {
    const auto key = parse("UPPER(System)+UPPER(TalkgroupS)");
    const auto plain = parse("System");
    // A prefix only narrows the range to read, so one suitable side of an .AND. is enough. It is
    // cut to the leading field's width, 20 characters in the long row, and trailing blanks of the
    // literal are dropped. UPPER(TRIM(System)) gives no prefix because it is not the same
    // expression as the key's leading part.
    const struct {
        const char* filter;
        // Borrowed pointer to key or plain above, which both outlive the loop.
        const Expression* key;
        const char* prefix; // null: none
    } cases[] = {
        {"UPPER(SYSTEM) = \"METRO\"", key.get(), "METRO"},
        {"UPPER(System) == \"METRO P25\"", key.get(), "METRO P25"},
        {"Channel > 3 .AND. UPPER(System) = \"ME\"", key.get(), "ME"},
        {"UPPER(System) = \"A VERY LONG SYSTEM NAME BEYOND\"", key.get(), "A VERY LONG SYSTEM N"},
        {"System = \"Metro\"", plain.get(), "Metro"},
        {"System == \"Metro  \"", plain.get(), "Metro"},
        {"System = \"Metro\"", key.get(), nullptr},
        {"UPPER(System) = \"METRO\"", plain.get(), nullptr},
        {"LOWER(System) = \"metro\"", key.get(), nullptr},
        {"UPPER(TalkgroupS) = \"1001\"", key.get(), nullptr},
        {"UPPER(System) = \"METRO\" .OR. Channel > 3", key.get(), nullptr},
        {".NOT. UPPER(System) = \"METRO\"", key.get(), nullptr},
        {"UPPER(System) >= \"METRO\"", key.get(), nullptr},
        {"UPPER(System) # \"METRO\"", key.get(), nullptr},
        {"UPPER(TRIM(System)) = \"METRO\"", key.get(), nullptr},
    };
    for (const auto& c : cases) {
        // The last message below reads *got, but Google Test evaluates streamed text only when the
        // check fails, and there a failure means that got holds a value.
        const auto got = parse(c.filter)->keyPrefixIn(*c.key);
        if (c.prefix)
            EXPECT_EQ(got, std::optional<std::string>(c.prefix)) << c.filter << " in " << c.key->text();
        else
            EXPECT_FALSE(got) << c.filter << " in " << c.key->text() << " gave " << *got;
    }
}

// Keys are compared as bytes, so the encoding has to turn numeric order into byte order. Positive
// numbers get their sign bit flipped (1.0 goes from 3F F0 to BF F0), negative ones have all bits
// inverted (-1.0 goes from BF F0 00 to 40 0F FF), which also puts larger magnitudes first.
TEST(ExpressionKeys, NumericKeysSortLikeTheNumbers) {
    const double values[] = {-HUGE_VAL, -1e300, -1e9, -2.5, -1,    -1e-300, 0,
                             1e-300,    0.5,    1,    1e9,  1e300, HUGE_VAL};
    // Comparing neighbours is enough to prove the whole order, provided the list stays sorted.
    for (size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(numericKey(values[i - 1]), numericKey(values[i])) << values[i - 1] << " < " << values[i];
    // The two zeros differ in their sign bit. Without special treatment -0.0 would be inverted to
    // 7F FF and sort apart from 0.0, and a search for 0 would miss it.
    EXPECT_EQ(numericKey(-0.0), numericKey(0.0));
    EXPECT_EQ(numericKey(0.0), std::string("\x80\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(numericKey(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
    EXPECT_EQ(numericKey(-1.0), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    for (double v : values) {
        const std::string k = numericKey(v);
        EXPECT_EQ(decodeNumericKey(reinterpret_cast<const uint8_t*>(k.data())), v);
    }

    const auto e = parse("CustomNum");
    EXPECT_EQ(e->keyType(), 'N');
    EXPECT_EQ(e->keyLength(), 8);
    EXPECT_EQ(keyOf(*e, metro()), numericKey(-3.25));
    // CUSTOMNUM is blank in county() and is indexed as 0, the same value that filters see.
    EXPECT_EQ(keyOf(*e, county()), numericKey(0));
}

// Dates share the 8-byte number encoding. 29 February 2024 is day 2460370, so 15 March is 15 days
// later, 2460385. An empty date has day 0 and therefore sorts before 1 January of year 1.
TEST(ExpressionKeys, DateKeysAreJulianDaysAndEmptySortsFirst) {
    const auto e = parse("Date");
    EXPECT_EQ(e->keyType(), 'D');
    EXPECT_EQ(e->keyLength(), 8);
    EXPECT_EQ(keyOf(*e, metro()), numericKey(2460385));
    EXPECT_EQ(keyOf(*e, county()), numericKey(0));
    const char* dates[] = {"        ", "00010101", "19991231", "20000101", "20240315", "99991231"};
    for (size_t i = 1; i < std::size(dates); ++i)
        EXPECT_LT(keyOf(*e, Record().set("Date", dates[i - 1])), keyOf(*e, Record().set("Date", dates[i])));

    // A logical key is the single letter T or F whatever the field stores, so false sorts before
    // true.
    const auto l = parse("Lockout");
    EXPECT_EQ(l->keyType(), 'L');
    EXPECT_EQ(l->keyLength(), 1);
    EXPECT_EQ(keyOf(*l, metro()), "T");
    EXPECT_EQ(keyOf(*l, county()), "F");
}

TEST(ExpressionDates, JulianDayNumbersRoundTrip) {
    EXPECT_EQ(julianDay(2000, 1, 1), 2451545);
    EXPECT_EQ(julianDay(1970, 1, 1), 2440588);
    EXPECT_EQ(julianDay(2024, 2, 29), 2460370);
    // Impossible dates return 0, the number that also stands for the empty date. The list covers
    // 29 February outside leap years (1900 is not one), a month and days out of range, and year 0.
    for (auto [y, m, d] :
         {std::tuple{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 4, 31}, {0, 1, 1}, {2024, 1, 0}})
        EXPECT_EQ(julianDay(y, m, d), 0) << y << "-" << m << "-" << d;
    // Checks every 97th day from year 1 to 9999, about 37,650 dates in place of some 3.65 million.
    // The first mismatch ends the test.
    for (long jd = julianDay(1, 1, 1); jd <= julianDay(9999, 12, 31); jd += 97) {
        int y, m, d;
        fromJulianDay(jd, y, m, d);
        ASSERT_EQ(julianDay(y, m, d), jd);
    }
    // The parts start at 1 so that the check below can tell whether fromJulianDay really wrote
    // zeros for day 0.
    int y = 1, m = 1, d = 1;
    fromJulianDay(0, y, m, d);
    EXPECT_EQ(y + m + d, 0);
}

// Covers all 256 bytes, zero and the positions 1252 leaves undefined included; the round trip
// works only if those have a distinct UTF-8 form too.
TEST(Codepage, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8ToCp1252(utf8), all);

    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(cp1252ToUtf8("\x81"), "\xC2\x81");     // undefined in 1252: kept as C1 control
    EXPECT_EQ(cp1252ToUtf8("\x9F"), "\xC5\xB8");     // Y diaeresis
    EXPECT_EQ(cp1252ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    // One question mark replaces a whole character, not each of its bytes: the first here takes
    // three bytes and the second four.
    EXPECT_EQ(utf8ToCp1252("\xE6\x97\xA5 \xF0\x9F\x93\xBB"), "? ?");         // no 1252 form
    // Input that is not valid UTF-8 comes back unchanged, as if it were already in 1252, with no
    // question marks put in.
    EXPECT_EQ(utf8ToCp1252("caf\xE9"), "caf\xE9");                           // not UTF-8: bytes kept
    EXPECT_EQ(utf8ToCp1252("\xC0\xAF\xED\xA0\x80"), "\xC0\xAF\xED\xA0\x80"); // overlong, surrogate
    // Starts with existing text to show that the function adds to the string and does not replace
    // it. The bytes 93 and 94 are the curly double quotes, three bytes each in UTF-8.
    std::string appended = "x";
    appendCp1252AsUtf8(appended, "\x93q\x94");
    EXPECT_EQ(appended, "x\xE2\x80\x9Cq\xE2\x80\x9D");
}
