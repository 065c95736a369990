// xBase expressions: filters, index keys and searches, parsed once and evaluated per record.
#pragma once

#include "engine/field.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::engine {

class ExpressionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ValueType { Character, Numeric, Logical, Date };

class ExpressionNode; // private to expression.cpp

// Evaluation writes into buffers the expression owns (it never allocates), so one Expression must
// not be evaluated by two threads at once.
class Expression {
  public:
    // Throws ExpressionError when the text does not parse or names an unknown field or function.
    // The text is Windows-1252 like the records (literals are compared bytewise with field bytes).
    static std::unique_ptr<Expression> parse(std::string_view text, const FieldList& fields);
    ~Expression();

    ValueType type() const;
    const std::string& text() const { return text_; }

    // Logical expressions only (filters, locate). `record` is a whole record, byte 0 the deletion flag.
    bool test(const uint8_t* record) const;

    // Index keys. Character keys are blank-padded to keyLength(); numeric and date keys are the
    // 8-byte order-preserving form of a double (dates as Julian day numbers); logical keys are 'T'/'F'.
    char keyType() const; // 'C', 'N', 'D' or 'L'
    uint16_t keyLength() const;
    void key(const uint8_t* record, uint8_t* out) const;

    // When this filter accepts only records whose key of `key` (an index key expression) begins
    // with one text, that text: the filter asks the key's leading field for equality with a
    // literal, so the records it can accept lie together in any tag on `key`.
    std::optional<std::string> keyPrefixIn(const Expression& key) const;

    // The value rendered as text (character as is, numbers plainly, dates MM/DD/YYYY, logicals T/F).
    std::string evaluateText(const uint8_t* record) const;

  private:
    Expression() = default;
    std::string text_;
    std::unique_ptr<ExpressionNode> root_;
    friend class ExpressionParser;
};

// The order-preserving 8-byte key form of a double, as FoxPro index files store numbers and dates.
void encodeNumericKey(double value, uint8_t out[8]);
double decodeNumericKey(const uint8_t in[8]);

// Whether a date exists in the calendar years 1 to 9999.
bool validCalendarDate(int year, int month, int day);

// Julian day number of a calendar date (0 for an empty or invalid date), and back.
long julianDay(int year, int month, int day);
void fromJulianDay(long jd, int& year, int& month, int& day);

} // namespace qv::engine
