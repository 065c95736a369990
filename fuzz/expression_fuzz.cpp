// Parses arbitrary text as an expression over a fixed table layout and evaluates whatever parses
// on two records, one ordinary and one full of bytes no writer should leave.
#include "engine/expression.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

using namespace qv::engine;

namespace {

struct Layout {
    FieldList fields;
    size_t recordLength = 1;
    std::vector<uint8_t> plain, hostile;

    Layout() {
        const struct {
            const char* name;
            char type;
            uint8_t width, decimals;
            const char* value;
        } spec[] = {
            {"SYSTEM", 'C', 20, 0, "Metro P25"},
            {"TALKGROUPS", 'C', 11, 0, "1001"},
            {"CHANNEL", 'N', 5, 0, "   12"},
            {"CUSTOMNUM", 'N', 9, 5, " -3.25000"},
            {"LOCKOUT", 'L', 1, 0, "T"},
            {"DATE", 'D', 8, 0, "20240315"},
            {"COUNT", 'I', 4, 0, "\x01\x02\x00\x00"},
            {"RATIO", 'B', 8, 0, "\0\0\0\0\0\0\xF0\x3F"},
            {"PRICE", 'Y', 8, 0, "\x10\x27\0\0\0\0\0\0"},
            {"NOTES", 'M', 10, 0, "0000000042"},
            {"STAMP", 'T', 8, 0, "\0\0\0\0\0\0\0\0"},
            {"RATE", 'F', 10, 3, "   1.5e3  "},
            {"LONG", 'C', 254, 0, "a long text field"},
            {"EMPTYW", 'C', 0, 0, ""},
        };
        for (const auto& s : spec) {
            FieldDef f;
            f.name = s.name;
            f.type = s.type;
            f.width = s.width;
            f.decimals = s.decimals;
            f.offset = static_cast<uint32_t>(recordLength);
            recordLength += s.width;
            fields.push_back(f);
        }
        plain.assign(recordLength, ' ');
        for (size_t i = 0; i < fields.size(); ++i) {
            const size_t n =
                fields[i].type == 'C' || fields[i].type == 'M' ? std::strlen(spec[i].value) : fields[i].width;
            std::memcpy(plain.data() + fields[i].offset, spec[i].value, n);
        }
        // Every byte value, NaN and infinities in the binary fields, '*' as deletion flag.
        hostile.resize(recordLength);
        for (size_t i = 0; i < recordLength; ++i)
            hostile[i] = static_cast<uint8_t>(i * 37 + 11);
        hostile[0] = '*';
        std::memset(hostile.data() + fields[7].offset, 0xFF, 8);
        std::memcpy(hostile.data() + fields[8].offset, "\0\0\0\0\0\0\0\x80", 8);
    }
};

void evaluate(const Expression& e, const uint8_t* record) {
    std::vector<uint8_t> key(static_cast<size_t>(e.keyLength()) + 1, 0xA5);
    e.key(record, key.data());
    if (key.back() != 0xA5) __builtin_trap(); // wrote past keyLength()
    const std::string text = e.evaluateText(record);
    if (e.type() == ValueType::Logical) {
        const bool value = e.test(record);
        if (text != (value ? "T" : "F") || key[0] != (value ? 'T' : 'F')) __builtin_trap();
    }
    if (e.type() == ValueType::Character) {
        if (text.size() > e.keyLength()) __builtin_trap(); // wider than its static width
        if (std::memcmp(key.data(), text.data(), text.size()) != 0) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Layout layout;
    std::unique_ptr<Expression> e;
    try {
        e = Expression::parse(std::string_view(reinterpret_cast<const char*>(data), size), layout.fields);
    } catch (const ExpressionError&) {
        return 0;
    }
    evaluate(*e, layout.plain.data());
    evaluate(*e, layout.hostile.data());
    return 0;
}
