// The nodes of a parsed expression: literals, record fields, operators and functions. Each node
// type lives here whole so that the parser can build and inspect it; only the parser includes this.
#pragma once

#include "engine/bytes.h"
#include "engine/expression.h"
#include "engine/expression_values.h"

#include "engine/codepage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qv::engine {

// One node of a parsed expression. A node answers only the accessor of its own type; character
// nodes return at most width() bytes, in a buffer the node owns (allocated when it is built) or in
// the record itself, so evaluation never allocates. That also makes evaluation non-reentrant: one
// Expression must not be evaluated by two threads at once.
class ExpressionNode {
  public:
    using Text = expr::Text;

    // The type and width are fixed here for the life of the node. Parents size their buffers from
    // width(), so a character node must pass the longest text it can return. Nodes of the other
    // types leave it at 0.
    explicit ExpressionNode(ValueType type, uint32_t width = 0) : type_(type), width_(width) {}
    virtual ~ExpressionNode() = default;
    ExpressionNode(const ExpressionNode&) = delete;
    ExpressionNode& operator=(const ExpressionNode&) = delete;

    // Asking a node for a type it does not have gives these neutral answers instead of an error,
    // so a parent has to go by type() or have had its operands checked when it was built.
    virtual bool logical(const uint8_t*) const { return false; }
    virtual double number(const uint8_t*) const { return 0; }
    virtual long date(const uint8_t*) const { return 0; } // Julian day number; 0 is the empty date
    virtual Text text(const uint8_t*) const { return {emptyBytes(), 0}; }
    virtual bool isLiteral() const { return false; }

    // Index keys: the field (as stored or through a case table) whose bytes begin this value.
    virtual bool leadingField(expr::FieldBytes&) const { return false; }
    // Filters: a field every accepted record has beginning with `prefix`.
    virtual bool fieldPrefix(expr::FieldBytes&, std::string& /*prefix*/) const { return false; }

    ValueType type() const { return type_; }
    uint32_t width() const { return width_; }
    int height() const { return height_; }
    bool constant() const { return constant_; } // depends on no record: folded while parsing

    // Gives empty text a real address, since memcpy and memcmp must not be handed a null pointer
    // even for zero bytes.
    static const uint8_t* emptyBytes() {
        static const uint8_t none[1] = {0};
        return none;
    }

  protected:
    // Constructors call this for each child, through the member, because the parameter is null
    // once it has been moved from. The height becomes one more than the tallest child: children of
    // heights 1 and 3 give 4. Evaluation recurses once per level, so the height also bounds its
    // call depth.
    void adopt(const ExpressionNode& child) {
        height_ = std::max(height_, child.height_ + 1);
        constant_ = constant_ && child.constant_;
    }
    // For leaves that read the record. Nothing sets the flag back to true and adopt() only clears
    // it, so one such leaf makes all its ancestors non-constant, whatever the order of the calls.
    void dependsOnRecord() { constant_ = false; }

  private:
    ValueType type_;
    uint32_t width_;
    int height_ = 1;
    bool constant_ = true;
};

namespace expr {

using Node = ExpressionNode;
using NodePtr = std::unique_ptr<ExpressionNode>;

inline const char* typeName(ValueType t) {
    switch (t) {
    case ValueType::Character:
        return "text";
    case ValueType::Numeric:
        return "number";
    case ValueType::Logical:
        return "logical";
    case ValueType::Date:
        return "date";
    }
    // Reached only for a value outside the four cases above.
    return "?";
}

// Allocates at least one byte, so that a node of width 0 still has a buffer to point at.
// make_unique also zeroes the array.
inline std::unique_ptr<uint8_t[]> makeBuffer(uint32_t size) {
    return std::make_unique<uint8_t[]>(std::max(size, 1u));
}

// ---- literal and record nodes -------------------------------------------------------------------

class LogicalLiteral final : public Node {
  public:
    explicit LogicalLiteral(bool v) : Node(ValueType::Logical), value_(v) {}
    bool logical(const uint8_t*) const override { return value_; }
    bool isLiteral() const override { return true; }

  private:
    bool value_;
};

class NumberLiteral final : public Node {
  public:
    explicit NumberLiteral(double v) : Node(ValueType::Numeric), value_(v) {}
    double number(const uint8_t*) const override { return value_; }
    bool isLiteral() const override { return true; }

  private:
    double value_;
};

class DateLiteral final : public Node {
  public:
    explicit DateLiteral(long v) : Node(ValueType::Date), value_(v) {}
    long date(const uint8_t*) const override { return value_; }
    bool isLiteral() const override { return true; }

  private:
    long value_;
};

// The width can exceed the value: a folded TRIM("a  ") keeps its static width for index keys.
class TextLiteral final : public Node {
  public:
    // The value must not be longer than width, because parents reserve room by width() but copy
    // the actual size.
    TextLiteral(std::string value, uint32_t width)
        : Node(ValueType::Character, width), value_(std::move(value)) {}
    Text text(const uint8_t*) const override {
        return {reinterpret_cast<const uint8_t*>(value_.data()), static_cast<uint32_t>(value_.size())};
    }
    bool isLiteral() const override { return true; }
    const std::string& value() const { return value_; }

  private:
    std::string value_;
};

class FieldText final : public Node {
  public:
    FieldText(uint32_t offset, uint32_t width) : Node(ValueType::Character, width), offset_(offset) {
        dependsOnRecord();
    }
    // Points into the caller's record, so the text is good only while that record stays in place
    // and unchanged. The size is the full field width, trailing blanks included.
    Text text(const uint8_t* r) const override { return {r + offset_, width()}; }
    bool leadingField(FieldBytes& f) const override {
        // A null table means that the bytes are used as stored.
        f = {offset_, width(), nullptr};
        return true;
    }
    uint32_t offset() const { return offset_; }

  private:
    uint32_t offset_;
};

class FieldNumber final : public Node {
  public:
    FieldNumber(uint32_t offset, uint32_t width) : Node(ValueType::Numeric), offset_(offset), size_(width) {
        dependsOnRecord();
    }
    double number(const uint8_t* r) const override { return parseStoredNumber(r + offset_, size_); }

  private:
    // The field's length needs its own member because width() is 0 for a numeric node.
    uint32_t offset_, size_;
};

// Binary numeric fields: I (int32), B (double), Y (currency, int64 in 1/10000), little-endian.
class FieldBinaryNumber final : public Node {
  public:
    FieldBinaryNumber(uint32_t offset, char kind) : Node(ValueType::Numeric), offset_(offset), kind_(kind) {
        dependsOnRecord();
    }
    double number(const uint8_t* r) const override {
        const uint8_t* p = r + offset_;
        if (kind_ == 'I') return static_cast<int32_t>(get32(p));
        const uint64_t u = get64(p);
        if (kind_ == 'B') return std::bit_cast<double>(u);
        return static_cast<double>(static_cast<int64_t>(u)) / 10000.0;
    }

  private:
    uint32_t offset_;
    char kind_;
};

class FieldLogical final : public Node {
  public:
    explicit FieldLogical(uint32_t offset) : Node(ValueType::Logical), offset_(offset) { dependsOnRecord(); }
    // Any other byte, a blank included, reads as false.
    bool logical(const uint8_t* r) const override {
        const uint8_t c = r[offset_];
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }

  private:
    uint32_t offset_;
};

class FieldDate final : public Node {
  public:
    explicit FieldDate(uint32_t offset) : Node(ValueType::Date), offset_(offset) { dependsOnRecord(); }
    // Reads eight bytes at the offset; text that is not a real calendar date gives 0, the empty
    // date.
    long date(const uint8_t* r) const override { return storedDate(r + offset_); }

  private:
    uint32_t offset_;
};

class Deleted final : public Node {
  public:
    Deleted() : Node(ValueType::Logical) { dependsOnRecord(); }
    // A DBF record begins with its deletion mark, so byte 0 belongs to no field. Field offsets are
    // counted from this same byte.
    bool logical(const uint8_t* r) const override { return r[0] == '*'; }
};

// ---- logic and comparison -----------------------------------------------------------------------

class Not final : public Node {
  public:
    explicit Not(NodePtr a) : Node(ValueType::Logical), a_(std::move(a)) { adopt(*a_); }
    bool logical(const uint8_t* r) const override { return !a_->logical(r); }

  private:
    NodePtr a_;
};

// .AND. / .OR. chains are kept flat so long filters stay shallow.
class Junction final : public Node {
  public:
    Junction(bool isAnd, std::vector<NodePtr> items)
        : Node(ValueType::Logical), isAnd_(isAnd), items_(std::move(items)) {
        for (auto& item : items_)
            adopt(*item);
    }
    // Stops at the first item that settles the result: a false one for .AND., a true one for .OR.
    // If none does, the result is isAnd_ itself, so .AND. ends true and .OR. ends false.
    bool logical(const uint8_t* r) const override {
        for (const auto& item : items_)
            if (item->logical(r) != isAnd_) return !isAnd_;
        return isAnd_;
    }
    // Every item of an .AND. must hold, so a prefix required by any one of them is required by the
    // whole, and the first one found is enough. An .OR. can accept records through another item,
    // so it promises nothing.
    bool fieldPrefix(FieldBytes& f, std::string& prefix) const override {
        if (!isAnd_) return false;
        for (const auto& item : items_)
            if (item->fieldPrefix(f, prefix)) return true;
        return false;
    }

  private:
    bool isAnd_;
    std::vector<NodePtr> items_;
};

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge, Exact };

// Reads c as a three-way result: negative, zero or positive. Exact shares the case of Eq because
// the difference between them has already been made in computing c.
inline bool holds(Cmp op, int c) {
    switch (op) {
    case Cmp::Eq:
    case Cmp::Exact:
        return c == 0;
    case Cmp::Ne:
        return c != 0;
    case Cmp::Lt:
        return c < 0;
    case Cmp::Gt:
        return c > 0;
    case Cmp::Le:
        return c <= 0;
    case Cmp::Ge:
        return c >= 0;
    }
    return false;
}

template <typename T> inline int order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

class Compare final : public Node {
  public:
    Compare(Cmp op, NodePtr l, NodePtr r)
        : Node(ValueType::Logical), op_(op), l_(std::move(l)), r_(std::move(r)) {
        adopt(*l_);
        adopt(*r_);
    }
    // The left operand's type picks the accessor for both sides, so both must have the same type;
    // a right side of another type would answer with its neutral default.
    bool logical(const uint8_t* rec) const override {
        int c = 0;
        switch (l_->type()) {
        case ValueType::Character:
            // The lengths matter as well as the bytes: "ABC" = "AB" gives 0 and holds, "AB" =
            // "ABC" gives -1 and does not, and "ABC" == "AB" gives 1 and does not.
            c = compareText(l_->text(rec), r_->text(rec), op_ == Cmp::Exact);
            break;
        case ValueType::Numeric:
            c = order(l_->number(rec), r_->number(rec));
            break;
        case ValueType::Date:
            c = order(l_->date(rec), r_->date(rec));
            break;
        case ValueType::Logical:
            // This is 0 or 1, which tells equal from different but carries no order.
            c = l_->logical(rec) != r_->logical(rec);
            break;
        }
        return holds(op_, c);
    }

  private:
    Cmp op_;
    NodePtr l_, r_;
};

// The common filter terms FIELD = "literal" and UPPER(FIELD) = "literal", compared straight from
// the record and only as far as the literal goes.
class CompareFieldLiteral final : public Node {
  public:
    // The literal is held as plain bytes, not as a child node, so there is nothing to adopt and
    // the record dependence is marked directly. A null table compares the field as stored.
    // Otherwise the table is applied to the field alone, so a lower-case literal cannot match an
    // upper-cased field.
    CompareFieldLiteral(Cmp op, uint32_t offset, uint32_t width, std::string literal, const uint8_t* table)
        : Node(ValueType::Logical), op_(op), offset_(offset), width_(width), literal_(std::move(literal)),
          table_(table) {
        dependsOnRecord();
    }
    bool logical(const uint8_t* rec) const override {
        const uint8_t* field = rec + offset_;
        const auto* lit = reinterpret_cast<const uint8_t*>(literal_.data());
        const auto size = static_cast<uint32_t>(literal_.size());
        if (!table_) {
            // Eq and Ne need no ordering, so one memcmp over the literal's length settles them.
            // The size test comes first, both to keep the read inside the field and because a
            // literal longer than the field cannot be equal to it.
            if (op_ == Cmp::Eq) return size <= width_ && std::memcmp(field, lit, size) == 0;
            if (op_ == Cmp::Ne) return size > width_ || std::memcmp(field, lit, size) != 0;
            return holds(op_, compareText({field, width_}, {lit, size}, op_ == Cmp::Exact));
        }
        const uint32_t n = std::min(width_, size);
        // Does the work of compareText while mapping the field on the fly, so no buffer is needed
        // and a mismatch ends it early. Bytes compare as unsigned, as in memcmp.
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t c = table_[field[i]];
            if (c != lit[i]) return holds(op_, c < lit[i] ? -1 : 1);
        }
        if (width_ < size) return holds(op_, -1);
        // The common part is equal here. With a field of width 5 holding "abcde", an upper-case
        // table and the literal "AB", Eq gets 0 and holds, while Exact gets 1 and fails.
        return holds(op_, op_ == Cmp::Exact && width_ > size ? 1 : 0);
    }
    bool fieldPrefix(FieldBytes& f, std::string& prefix) const override {
        if (op_ != Cmp::Eq && op_ != Cmp::Exact) return false;
        // Equal means the field's first bytes are the literal's (blanks beyond the field aside).
        f = {offset_, width_, table_};
        // Cutting the literal to the field's width loses no record, because a literal longer than
        // the field equals nothing. The blank trimming below turns "AB  " into "AB", and a literal
        // of blanks into an empty prefix, which is still reported as true and restricts nothing.
        prefix = literal_.substr(0, std::min<size_t>(width_, literal_.size()));
        // Trailing blanks may match NULs or nothing in an exact comparison; the prefix without
        // them still holds every record the comparison accepts.
        while (!prefix.empty() && expr::isBlank(uint8_t(prefix.back())))
            prefix.pop_back();
        return true;
    }

  private:
    Cmp op_;
    uint32_t offset_, width_;
    std::string literal_;
    const uint8_t* table_;
};

class Contains final : public Node {
  public:
    Contains(NodePtr needle, NodePtr hay)
        : Node(ValueType::Logical), needle_(std::move(needle)), hay_(std::move(hay)) {
        adopt(*needle_);
        adopt(*hay_);
    }
    // Both texts are in use at once, which works because each node has its own buffer or points to
    // bytes that the other does not write. An empty needle is contained in nothing.
    bool logical(const uint8_t* r) const override { return containsText(needle_->text(r), hay_->text(r)); }

  private:
    NodePtr needle_, hay_;
};

// ---- arithmetic ---------------------------------------------------------------------------------

class Arithmetic final : public Node {
  public:
    Arithmetic(char op, NodePtr l, NodePtr r)
        : Node(ValueType::Numeric), op_(op), l_(std::move(l)), r_(std::move(r)) {
        adopt(*l_);
        adopt(*r_);
    }
    double number(const uint8_t* rec) const override {
        const double a = l_->number(rec), b = r_->number(rec);
        switch (op_) {
        case '+':
            return a + b;
        case '-':
            return a - b;
        case '*':
            return a * b;
        case '/':
            return b == 0 ? 0 : a / b; // no errors while evaluating: division by zero gives 0
        case '%': {
            if (b == 0) return 0;
            // fmod takes the sign of the dividend, so a remainder whose sign differs from the
            // divisor's is moved by one divisor: -7 % 3 gives -1, then 2, and 7 % -3 gives 1, then
            // -2.
            double m = std::fmod(a, b);
            if (m != 0 && (m < 0) != (b < 0)) m += b; // xBase MOD takes the divisor's sign
            return m;
        }
        }
        return 0;
    }

  private:
    char op_;
    NodePtr l_, r_;
};

class Negate final : public Node {
  public:
    explicit Negate(NodePtr a) : Node(ValueType::Numeric), a_(std::move(a)) { adopt(*a_); }
    double number(const uint8_t* r) const override { return -a_->number(r); }

  private:
    NodePtr a_;
};

// date + days, date - days; the empty date stays empty and results outside 0001-9999 become empty.
class DateShift final : public Node {
  public:
    DateShift(NodePtr d, NodePtr days, bool subtract)
        : Node(ValueType::Date), d_(std::move(d)), days_(std::move(days)), subtract_(subtract) {
        adopt(*d_);
        adopt(*days_);
    }
    long date(const uint8_t* r) const override {
        const long jd = d_->date(r);
        if (jd == 0) return 0;
        // The fraction of a day is dropped. Clamping keeps the sum below within range of long and
        // changes no result, since a shift of kLastDay days from any valid date already leaves the
        // valid range.
        long days = toLong(days_->number(r), -kLastDay, kLastDay);
        const long result = subtract_ ? jd - days : jd + days;
        return result < kFirstDay || result > kLastDay ? 0 : result;
    }

  private:
    NodePtr d_, days_;
    bool subtract_;
};

class DateDiff final : public Node {
  public:
    DateDiff(NodePtr l, NodePtr r) : Node(ValueType::Numeric), l_(std::move(l)), r_(std::move(r)) {
        adopt(*l_);
        adopt(*r_);
    }
    double number(const uint8_t* rec) const override {
        const long a = l_->date(rec), b = r_->date(rec);
        // An empty date on either side gives 0, so 0 means either the same day or a missing date.
        return a == 0 || b == 0 ? 0 : static_cast<double>(a - b);
    }

  private:
    NodePtr l_, r_;
};

// ---- text building ------------------------------------------------------------------------------

class Concat final : public Node {
  public:
    // The width must cover the sum of the parts' widths, as text() copies each part without
    // checking the space left. There must be at least one part, because leadingField() looks at
    // the front one.
    Concat(std::vector<NodePtr> parts, uint32_t width)
        : Node(ValueType::Character, width), parts_(std::move(parts)), buffer_(makeBuffer(width)) {
        for (auto& part : parts_)
            adopt(*part);
    }
    Text text(const uint8_t* r) const override {
        uint32_t size = 0;
        // Each part starts where the previous one really ended, not at a fixed column, so a part
        // that returns less than its width pulls the rest to the left.
        for (const auto& part : parts_) {
            const Text t = part->text(r);
            std::memcpy(buffer_.get() + size, t.data, t.size);
            size += t.size;
        }
        return {buffer_.get(), size};
    }
    bool leadingField(FieldBytes& f) const override { return parts_.front()->leadingField(f); }

  private:
    std::vector<NodePtr> parts_;
    std::unique_ptr<uint8_t[]> buffer_;
};

// text - text: the left side's trailing blanks move to the end of the result.
class ConcatTrimmed final : public Node {
  public:
    // The widths are read from the parameters before these are moved into the members, which works
    // because the base class is initialised first.
    ConcatTrimmed(NodePtr l, NodePtr r)
        : Node(ValueType::Character, l->width() + r->width()), l_(std::move(l)), r_(std::move(r)),
          buffer_(makeBuffer(width())) {
        adopt(*l_);
        adopt(*r_);
    }
    // The total length stays a.size + b.size. With "AB  " and "CD", kept is 2, "CD" lands at
    // offset 2 and two blanks follow, giving "ABCD  ".
    Text text(const uint8_t* rec) const override {
        const Text a = l_->text(rec);
        uint32_t kept = a.size;
        while (kept > 0 && a.data[kept - 1] == ' ')
            --kept;
        std::memcpy(buffer_.get(), a.data, kept);
        const Text b = r_->text(rec);
        std::memcpy(buffer_.get() + kept, b.data, b.size);
        std::memset(buffer_.get() + kept + b.size, ' ', a.size - kept);
        return {buffer_.get(), a.size + b.size};
    }

  private:
    NodePtr l_, r_;
    std::unique_ptr<uint8_t[]> buffer_;
};

class CaseMap final : public Node {
  public:
    CaseMap(NodePtr a, bool upper)
        : Node(ValueType::Character, a->width()), a_(std::move(a)), buffer_(makeBuffer(width())),
          table_(upper ? caseTables().upper : caseTables().lower) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        const Text t = a_->text(r);
        // Locals: byte stores may alias the members, which would reload them every byte.
        uint8_t* out = buffer_.get();
        const uint8_t* table = table_;
        for (uint32_t i = 0; i < t.size; ++i)
            out[i] = table[t.data[i]];
        return {out, t.size};
    }
    const Node& argument() const { return *a_; }
    const uint8_t* table() const { return table_; }
    bool leadingField(FieldBytes& f) const override {
        // The table has to apply straight to the stored bytes. Over another CaseMap, setting
        // f.table would replace the inner mapping and lose it, so anything but a plain field is
        // refused.
        if (!dynamic_cast<const FieldText*>(a_.get()) || !a_->leadingField(f)) return false;
        f.table = table_;
        return true;
    }

  private:
    NodePtr a_;
    std::unique_ptr<uint8_t[]> buffer_;
    const uint8_t* table_;
};

class Str final : public Node {
  public:
    Str(NodePtr a, int width, int decimals)
        : Node(ValueType::Character, static_cast<uint32_t>(width)), a_(std::move(a)), decimals_(decimals),
          buffer_(makeBuffer(width)) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        // Fills exactly width() bytes, blanks or asterisks included. For example, 1234.5 with
        // width 5 and 2 decimals would need 7 characters, so the decimals are dropped and the
        // result is " 1235".
        formatStr(a_->number(r), static_cast<int>(width()), decimals_, buffer_.get());
        return {buffer_.get(), width()};
    }

  private:
    NodePtr a_;
    int decimals_;
    std::unique_ptr<uint8_t[]> buffer_;
};

// DTOC (MM/DD/YYYY) and DTOS (YYYYMMDD); the empty date gives blanks in the same shape.
class DateText final : public Node {
  public:
    DateText(NodePtr a, bool sortable)
        : Node(ValueType::Character, sortable ? 8 : 10), a_(std::move(a)), sortable_(sortable) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        int y = 0, m = 0, d = 0;
        fromJulianDay(a_->date(r), y, m, d);
        uint8_t* o = buffer_;
        // fromJulianDay sets the year to 0 for the empty date and for anything out of range; a
        // valid date has a year of at least 1.
        if (y == 0) {
            std::memcpy(o, sortable_ ? "        " : "  /  /    ", width());
        } else if (sortable_) {
            writeDigits(o, y, 4), writeDigits(o + 4, m, 2), writeDigits(o + 6, d, 2);
        } else {
            writeDigits(o, m, 2), writeDigits(o + 3, d, 2), writeDigits(o + 6, y, 4);
            o[2] = o[5] = '/';
        }
        return {buffer_, width()};
    }

  private:
    NodePtr a_;
    bool sortable_;
    // Sized for the longer of the two shapes. It is mutable because text() is const yet writes
    // here.
    mutable uint8_t buffer_[10];
};

// TRANSFORM of a logical: T/F, Y/N or .T./.F. depending on the picture.
class LogicalText final : public Node {
  public:
    // The width comes from yes alone, so no must not be longer. It is read before yes is moved
    // into its member.
    LogicalText(NodePtr a, std::string yes, std::string no)
        : Node(ValueType::Character, static_cast<uint32_t>(yes.size())), a_(std::move(a)),
          yes_(std::move(yes)), no_(std::move(no)) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        const std::string& s = a_->logical(r) ? yes_ : no_;
        return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size())};
    }

  private:
    NodePtr a_;
    std::string yes_, no_;
};

// SUBSTR, LEFT and RIGHT return part of their argument's text without copying.
class Substr final : public Node {
  public:
    enum Kind { FromStart, FromEnd };
    Substr(NodePtr a, NodePtr start, NodePtr count, uint32_t width, Kind kind)
        : Node(ValueType::Character, width), a_(std::move(a)), start_(std::move(start)),
          count_(std::move(count)), kind_(kind) {
        adopt(*a_);
        if (start_) adopt(*start_);
        if (count_) adopt(*count_);
    }
    Text text(const uint8_t* r) const override {
        const Text t = a_->text(r);
        uint32_t count = t.size;
        // A negative count becomes 0. Without a count node the text runs to its end.
        if (count_) count = static_cast<uint32_t>(toLong(count_->number(r), 0, kMaxTextWidth));
        if (kind_ == FromEnd) {
            // The limit keeps the start inside the text. For RIGHT("ABCDE", 2) the result begins
            // at offset 3 and is "DE"; a count above 5 returns the whole text. The start node
            // plays no part here.
            count = std::min(count, t.size);
            return {t.data + (t.size - count), count};
        }
        uint32_t skip = 0;
        // The start is 1-based, and anything below 1 counts as 1. For SUBSTR("ABCDE", 2, 3) skip
        // is 1 and the count stays min(3, 4) = 3, giving "BCD".
        if (start_) skip = static_cast<uint32_t>(toLong(start_->number(r), 1, long{kMaxTextWidth} + 1) - 1);
        if (skip >= t.size) return {t.data, 0};
        return {t.data + skip, std::min(count, t.size - skip)};
    }

  private:
    NodePtr a_, start_, count_;
    Kind kind_;
};

class Trim final : public Node {
  public:
    // Keeps the argument's full width, because how many blanks go is known only once a record is
    // read.
    Trim(NodePtr a, bool left, bool right)
        : Node(ValueType::Character, a->width()), a_(std::move(a)), left_(left), right_(right) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        Text t = a_->text(r);
        // Only the local pointer and size move; the argument's bytes stay untouched. A text of
        // blanks is emptied by whichever loop runs first.
        if (right_)
            while (t.size > 0 && t.data[t.size - 1] == ' ')
                --t.size;
        if (left_)
            while (t.size > 0 && t.data[0] == ' ')
                ++t.data, --t.size;
        return t;
    }

  private:
    NodePtr a_;
    bool left_, right_;
};

// ---- other functions ----------------------------------------------------------------------------

class TextToNumber final : public Node {
  public:
    enum Kind { Val, Len };
    TextToNumber(NodePtr a, Kind kind) : Node(ValueType::Numeric), a_(std::move(a)), kind_(kind) {
        adopt(*a_);
    }
    double number(const uint8_t* r) const override {
        const Text t = a_->text(r);
        // Len counts the bytes the argument returns, so a plain field gives its full width and a
        // trimmed one its shorter length.
        return kind_ == Val ? leadingNumber(t) : static_cast<double>(t.size);
    }

  private:
    NodePtr a_;
    Kind kind_;
};

class At final : public Node {
  public:
    At(NodePtr needle, NodePtr hay)
        : Node(ValueType::Numeric), needle_(std::move(needle)), hay_(std::move(hay)) {
        adopt(*needle_);
        adopt(*hay_);
    }
    double number(const uint8_t* r) const override {
        const Text n = needle_->text(r), h = hay_->text(r);
        // An empty needle must be caught here, because find would report it at offset 0 and the
        // result would be 1.
        if (n.size == 0 || n.size > h.size) return 0;
        const std::string_view hs(reinterpret_cast<const char*>(h.data), h.size);
        const size_t at = hs.find(std::string_view(reinterpret_cast<const char*>(n.data), n.size));
        // Positions are 1-based so that 0 can mean not found: "CD" in "ABCD" is found at offset 2
        // and gives 3.
        return at == std::string_view::npos ? 0 : static_cast<double>(at + 1);
    }

  private:
    NodePtr needle_, hay_;
};

class NumberFunction final : public Node {
  public:
    enum Kind { Abs, Int, Round };
    NumberFunction(NodePtr a, NodePtr decimals, Kind kind)
        : Node(ValueType::Numeric), a_(std::move(a)), decimals_(std::move(decimals)), kind_(kind) {
        adopt(*a_);
        if (decimals_) adopt(*decimals_);
    }
    double number(const uint8_t* r) const override {
        const double v = a_->number(r);
        if (kind_ == Abs) return std::fabs(v);
        if (kind_ == Int) return std::trunc(v);
        // Round reads decimals_ unchecked, so it must be given that node; Abs and Int have
        // returned by now and can do without it. The clamp keeps the index into kPow10 between 0
        // and 22.
        const long d = toLong(decimals_->number(r), -22, 22);
        const double scale = kPow10[d < 0 ? -d : d];
        // Negative decimals round to the left of the point, dividing by a whole power of ten
        // instead of multiplying by an inexact fraction such as 0.01. 1234.5678 to 2 places goes
        // through 123456.78 and 123457 to 1234.57; to -2 places it goes through 12.345678 and 12
        // to 1200.
        const double scaled = d < 0 ? v / scale : v * scale;
        // Written as a negated test so that NaN, like infinity, also returns unchanged.
        if (!(std::fabs(scaled) < 1e15)) return v; // nothing below the rounding point to drop
        const double rounded = std::round(scaled);
        return d < 0 ? rounded * scale : rounded / scale;
    }

  private:
    NodePtr a_, decimals_;
    Kind kind_;
};

// CTOD of MM/DD/YYYY (any single separator; two-digit years are 1950-2049); anything else is empty.
class Ctod final : public Node {
  public:
    explicit Ctod(NodePtr a) : Node(ValueType::Date), a_(std::move(a)) { adopt(*a_); }
    long date(const uint8_t* r) const override {
        const Text t = a_->text(r);
        int part[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
        uint32_t i = 0;
        while (i < t.size && t.data[i] == ' ')
            ++i;
        for (int k = 0; k < 3; ++k) {
            // At most four digits are taken per part, which keeps the numbers small. "01022024"
            // therefore stops after "0102", and the separator check below rejects it because
            // another digit follows.
            while (i < t.size && isDigit(t.data[i]) && digits[k] < 4) {
                part[k] = part[k] * 10 + (t.data[i++] - '0');
                ++digits[k];
            }
            if (digits[k] == 0) return 0;
            if (k < 2) {
                if (i >= t.size || isDigit(t.data[i])) return 0;
                ++i;
            }
        }
        while (i < t.size && t.data[i] == ' ')
            ++i;
        if (i != t.size) return 0;
        int year = part[2];
        // 49 becomes 2049 and 50 becomes 1950. Years written with three or four digits are used as
        // they stand.
        if (digits[2] <= 2) year += year < 50 ? 2000 : 1900;
        // The text gives the month first, julianDay takes the year first. Impossible dates such as
        // 02/30 come back as 0 from there.
        return julianDay(year, part[0], part[1]);
    }

  private:
    NodePtr a_;
};

class Empty final : public Node {
  public:
    explicit Empty(NodePtr a) : Node(ValueType::Logical), a_(std::move(a)) { adopt(*a_); }
    bool logical(const uint8_t* r) const override {
        switch (a_->type()) {
        case ValueType::Character: {
            const Text t = a_->text(r);
            // Text of length 0 skips the loop and counts as empty, as does text made up wholly of
            // the characters isSpaceLike accepts.
            for (uint32_t i = 0; i < t.size; ++i)
                if (!isSpaceLike(t.data[i])) return false;
            return true;
        }
        case ValueType::Numeric:
            return a_->number(r) == 0;
        case ValueType::Date:
            return a_->date(r) == 0;
        case ValueType::Logical:
            return !a_->logical(r);
        }
        return true;
    }

  private:
    NodePtr a_;
};

class Iif final : public Node {
  public:
    // Type and width are read before the branches are moved. The type is taken from a alone, so b
    // must have the same one. The width covers the wider branch: "yes" and "no" give 3, though
    // text() returns 2 bytes when "no" is picked.
    Iif(NodePtr c, NodePtr a, NodePtr b)
        : Node(a->type(), std::max(a->width(), b->width())), c_(std::move(c)), a_(std::move(a)),
          b_(std::move(b)) {
        adopt(*c_);
        adopt(*a_);
        adopt(*b_);
    }
    bool logical(const uint8_t* r) const override { return pick(r).logical(r); }
    double number(const uint8_t* r) const override { return pick(r).number(r); }
    long date(const uint8_t* r) const override { return pick(r).date(r); }
    Text text(const uint8_t* r) const override { return pick(r).text(r); }

  private:
    // Evaluates the condition and returns the chosen branch, so the other one is not evaluated for
    // that record.
    const Node& pick(const uint8_t* r) const { return c_->logical(r) ? *a_ : *b_; }
    NodePtr c_, a_, b_;
};

} // namespace expr

} // namespace qv::engine
