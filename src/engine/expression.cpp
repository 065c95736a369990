#include "engine/expression.h"

#include "engine/codepage.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

// Keeps cold or bulky code out of the recursive parse functions' stack frames.
#if defined(_MSC_VER) && !defined(__clang__)
#define QV_NOINLINE __declspec(noinline)
#else
#define QV_NOINLINE __attribute__((noinline))
#endif

namespace qv::engine {

// One node of a parsed expression. A node answers only the accessor of its own type; character
// nodes return at most width() bytes, in a buffer the node owns (allocated when it is built) or in
// the record itself, so evaluation never allocates. That also makes evaluation non-reentrant: one
// Expression must not be evaluated by two threads at once.
class ExpressionNode {
  public:
    struct Text {
        const uint8_t* data;
        uint32_t size;
    };

    explicit ExpressionNode(ValueType type, uint32_t width = 0) : type_(type), width_(width) {}
    virtual ~ExpressionNode() = default;
    ExpressionNode(const ExpressionNode&) = delete;
    ExpressionNode& operator=(const ExpressionNode&) = delete;

    virtual bool logical(const uint8_t*) const { return false; }
    virtual double number(const uint8_t*) const { return 0; }
    virtual long date(const uint8_t*) const { return 0; } // Julian day number; 0 is the empty date
    virtual Text text(const uint8_t*) const { return {emptyBytes(), 0}; }
    virtual bool isLiteral() const { return false; }

    ValueType type() const { return type_; }
    uint32_t width() const { return width_; }
    int height() const { return height_; }
    bool constant() const { return constant_; } // depends on no record: folded while parsing

    static const uint8_t* emptyBytes() {
        static const uint8_t none[1] = {0};
        return none;
    }

  protected:
    void adopt(const ExpressionNode& child) {
        height_ = std::max(height_, child.height_ + 1);
        constant_ = constant_ && child.constant_;
    }
    void dependsOnRecord() { constant_ = false; }

  private:
    ValueType type_;
    uint32_t width_;
    int height_ = 1;
    bool constant_ = true;
};

namespace {

using Node = ExpressionNode;
using NodePtr = std::unique_ptr<ExpressionNode>;
using Text = ExpressionNode::Text;

constexpr int kMaxNesting = 200;          // parentheses, calls and prefix operators inside each other
constexpr int kMaxHeight = 1000;          // longest chain of nodes; bounds evaluation recursion
constexpr uint32_t kMaxTextWidth = 65535; // keyLength() is 16 bits
constexpr size_t kMaxBufferBytes = 16u << 20;

const char* typeName(ValueType t) {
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
    return "?";
}

std::unique_ptr<uint8_t[]> makeBuffer(uint32_t size) {
    return std::make_unique<uint8_t[]>(std::max(size, 1u));
}

// ---- numbers ------------------------------------------------------------------------------------

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isBlank(uint8_t c) {
    return c == ' ' || c == 0;
}
bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A number as stored in an N or F field: blanks, optional sign, digits with an optional point and
// exponent, blanks. Anything else (including "*****" overflow marks) reads as 0.
double parseStoredNumber(const uint8_t* p, uint32_t n) {
    uint32_t i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    while (n > i && isBlank(p[n - 1]))
        --n;
    if (i == n) return 0;
    bool negative = false;
    if (p[i] == '-' || p[i] == '+') negative = p[i++] == '-';
    const uint32_t start = i;
    uint64_t mantissa = 0;
    int significant = 0, fraction = 0, digits = 0;
    bool point = false, slow = false;
    for (; i < n; ++i) {
        const uint8_t c = p[i];
        if (isDigit(c)) {
            ++digits;
            if (point) ++fraction;
            if (mantissa != 0 || c != '0') ++significant;
            if (significant <= 15) mantissa = mantissa * 10 + (c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digits > 0) {
            slow = true;
            break;
        } else {
            return 0;
        }
    }
    if (digits == 0) return 0;
    double value;
    if (!slow && significant <= 15 && fraction <= 22) {
        value = static_cast<double>(mantissa) / kPow10[fraction];
    } else {
        // Long or exponent forms: let the library round them correctly.
        const char* first = reinterpret_cast<const char*>(p + start);
        const char* last = reinterpret_cast<const char*>(p + n);
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return 0;
    }
    return negative ? -value : value;
}

// VAL(): the leading number of a text, ignoring whatever follows it.
double leadingNumber(Text t) {
    uint32_t i = 0;
    while (i < t.size && isBlank(t.data[i]))
        ++i;
    const uint32_t start = i;
    if (i < t.size && (t.data[i] == '-' || t.data[i] == '+')) ++i;
    bool point = false;
    for (; i < t.size; ++i) {
        if (isDigit(t.data[i])) continue;
        if (t.data[i] == '.' && !point) {
            point = true;
            continue;
        }
        break;
    }
    return parseStoredNumber(t.data + start, i - start);
}

// Decimal digits of a positive finite number: value = 0.d[0]d[1]...d[n-1] x 10^point, no leading or
// trailing zeros. Whole numbers below 2^53 are exact; others are taken to 15 significant digits, so
// that 1.005 rounds to 1.01 as a user reading the stored text expects.
struct Digits {
    char d[24];
    int n = 0;
    int point = 0;
};

Digits decimalDigits(double a) {
    Digits g;
    if (a < 9007199254740992.0 && a == std::floor(a)) {
        char tmp[24];
        int k = 0;
        for (auto u = static_cast<uint64_t>(a); u != 0; u /= 10)
            tmp[k++] = static_cast<char>('0' + u % 10);
        for (int i = 0; i < k; ++i)
            g.d[i] = tmp[k - 1 - i];
        g.n = g.point = k;
    } else {
        char buf[40];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
        // d.dddddddddddddde[+-]XX
        g.d[0] = buf[0];
        for (int i = 0; i < 14; ++i)
            g.d[1 + i] = buf[2 + i];
        g.n = 15;
        int exponent = 0;
        std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, exponent);
        g.point = exponent + 1;
    }
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
    return g;
}

// Rounds half away from zero so that `decimals` digits remain after the point.
void roundDigits(Digits& g, int decimals) {
    const int keep = g.point + decimals;
    if (keep >= g.n) return;
    if (keep < 0) {
        g.n = g.point = 0;
        return;
    }
    const bool up = g.d[keep] >= '5';
    g.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9')
            --i;
        if (i < 0) {
            g.d[0] = '1';
            g.n = 1;
            ++g.point;
        } else {
            ++g.d[i];
            g.n = i + 1;
        }
    }
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
    if (g.n == 0) g.point = 0;
}

// [-]integer[.fraction] with exactly `decimals` fraction digits; out needs 1 + 309 + 1 + decimals bytes.
int layoutDigits(const Digits& g, bool negative, int decimals, char* out) {
    char* o = out;
    if (negative && g.n > 0) *o++ = '-';
    if (g.point <= 0) *o++ = '0';
    for (int i = 0; i < g.point; ++i)
        *o++ = i < g.n ? g.d[i] : '0';
    if (decimals > 0) {
        *o++ = '.';
        for (int j = 0; j < decimals; ++j) {
            const int idx = g.point + j;
            *o++ = idx >= 0 && idx < g.n ? g.d[idx] : '0';
        }
    }
    return static_cast<int>(o - out);
}

constexpr int kMaxStrWidth = 255;
constexpr int kMaxStrDecimals = 255;

// STR(): right aligned in `width`, rounded half away from zero. When the decimals do not fit they
// are reduced; when the whole part does not fit the result is all asterisks.
// |v| rounded to `decimals` places. Everyday magnitudes skip the 15-digit conversion: unless the
// scaled value lies next to a half, rounding it directly gives the same digits.
Digits roundedDigits(double a, int decimals) {
    if (decimals <= 9 && a < 1e9) {
        const double scaled = a * kPow10[decimals];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-6) {
            auto u = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            Digits g;
            if (u == 0) return g;
            char tmp[24];
            int k = 0;
            for (; u != 0; u /= 10)
                tmp[k++] = static_cast<char>('0' + u % 10);
            for (int i = 0; i < k; ++i)
                g.d[i] = tmp[k - 1 - i];
            g.n = k;
            g.point = k - decimals;
            while (g.n > 0 && g.d[g.n - 1] == '0')
                --g.n;
            return g;
        }
    }
    Digits g = a == 0 ? Digits{} : decimalDigits(a);
    roundDigits(g, decimals);
    return g;
}

void formatStr(double v, int width, int decimals, uint8_t* out) {
    char buf[1 + 309 + 1 + kMaxStrDecimals + 8];
    if (std::isfinite(v)) {
        const bool negative = v < 0;
        int d = std::min(decimals, std::max(width - 2, 0));
        for (;;) {
            const Digits g = roundedDigits(std::fabs(v), d);
            const int len = layoutDigits(g, negative, d, buf);
            if (len <= width) {
                std::memset(out, ' ', width - len);
                std::memcpy(out + (width - len), buf, len);
                return;
            }
            if (d == 0) break;
            d -= len - width;
            if (d < 1) d = 0;
        }
    }
    std::memset(out, '*', width);
}

// A number as plain text: up to 15 significant digits, no exponent for everyday magnitudes.
std::string plainNumber(double v) {
    if (v == 0) return "0";
    char buf[64];
    if (std::isfinite(v)) {
        const Digits g = decimalDigits(std::fabs(v));
        if (g.point <= 21 && g.point >= -6) {
            const int len = layoutDigits(g, v < 0, std::max(0, g.n - g.point), buf);
            return std::string(buf, len);
        }
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Clamps before converting: casting an out-of-range double is undefined.
long toLong(double v, long lo, long hi) {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<long>(v);
}

// ---- dates --------------------------------------------------------------------------------------

constexpr bool validDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

constexpr long jdnOf(int y, int m, int d) {
    const long a = (14 - m) / 12;
    const long yy = y + 4800 - a;
    const long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

constexpr long kFirstDay = jdnOf(1, 1, 1);
constexpr long kLastDay = jdnOf(9999, 12, 31);
static_assert(jdnOf(2000, 1, 1) == 2451545);

int digitsAt(const uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i])) return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A stored YYYYMMDD date; blank or invalid is the empty date.
long storedDate(const uint8_t* p) {
    const int y = digitsAt(p, 4), m = digitsAt(p + 4, 2), d = digitsAt(p + 6, 2);
    if (y < 0 || m < 0 || d < 0) return 0;
    return julianDay(y, m, d);
}

void writeDigits(uint8_t* out, int value, int n) {
    for (int i = n - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<uint8_t>('0' + value % 10);
}

// ---- text ---------------------------------------------------------------------------------------

struct CaseTables {
    uint8_t upper[256];
    uint8_t lower[256];
};

const CaseTables& caseTables() {
    static const CaseTables tables = [] {
        CaseTables t{};
        for (int c = 0; c < 256; ++c)
            t.upper[c] = t.lower[c] = static_cast<uint8_t>(c);
        for (int c = 0; c < 256; ++c) {
            t.upper[c] = upper1252(static_cast<unsigned char>(c));
            if (t.upper[c] != c) t.lower[t.upper[c]] = static_cast<uint8_t>(c);
        }
        return t;
    }();
    return tables;
}

// SET EXACT OFF: the left side is compared over the length of the right side, so a shorter right
// side matches every left side it is a prefix of; `exact` (the == operator) compares whole texts,
// trailing blanks included.
int compareText(Text l, Text r, bool exact) {
    const uint32_t n = std::min(l.size, r.size);
    const int c = n ? std::memcmp(l.data, r.data, n) : 0;
    if (c != 0) return c;
    if (l.size < r.size) return -1;
    return exact && l.size > r.size ? 1 : 0;
}

bool containsText(Text needle, Text hay) {
    if (needle.size == 0 || needle.size > hay.size) return false;
    const std::string_view h(reinterpret_cast<const char*>(hay.data), hay.size);
    return h.find(std::string_view(reinterpret_cast<const char*>(needle.data), needle.size)) !=
           std::string_view::npos;
}

bool isSpaceLike(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0;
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
    Text text(const uint8_t* r) const override { return {r + offset_, width()}; }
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
        if (kind_ == 'I') {
            uint32_t u = 0;
            for (int i = 3; i >= 0; --i)
                u = (u << 8) | p[i];
            return static_cast<int32_t>(u);
        }
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | p[i];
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
    long date(const uint8_t* r) const override { return storedDate(r + offset_); }

  private:
    uint32_t offset_;
};

class Deleted final : public Node {
  public:
    Deleted() : Node(ValueType::Logical) { dependsOnRecord(); }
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
    bool logical(const uint8_t* r) const override {
        for (const auto& item : items_)
            if (item->logical(r) != isAnd_) return !isAnd_;
        return isAnd_;
    }

  private:
    bool isAnd_;
    std::vector<NodePtr> items_;
};

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge, Exact };

bool holds(Cmp op, int c) {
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

template <typename T> int order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

class Compare final : public Node {
  public:
    Compare(Cmp op, NodePtr l, NodePtr r)
        : Node(ValueType::Logical), op_(op), l_(std::move(l)), r_(std::move(r)) {
        adopt(*l_);
        adopt(*r_);
    }
    bool logical(const uint8_t* rec) const override {
        int c = 0;
        switch (l_->type()) {
        case ValueType::Character:
            c = compareText(l_->text(rec), r_->text(rec), op_ == Cmp::Exact);
            break;
        case ValueType::Numeric:
            c = order(l_->number(rec), r_->number(rec));
            break;
        case ValueType::Date:
            c = order(l_->date(rec), r_->date(rec));
            break;
        case ValueType::Logical:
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
            if (op_ == Cmp::Eq) return size <= width_ && std::memcmp(field, lit, size) == 0;
            if (op_ == Cmp::Ne) return size > width_ || std::memcmp(field, lit, size) != 0;
            return holds(op_, compareText({field, width_}, {lit, size}, op_ == Cmp::Exact));
        }
        const uint32_t n = std::min(width_, size);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t c = table_[field[i]];
            if (c != lit[i]) return holds(op_, c < lit[i] ? -1 : 1);
        }
        if (width_ < size) return holds(op_, -1);
        return holds(op_, op_ == Cmp::Exact && width_ > size ? 1 : 0);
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
        return a == 0 || b == 0 ? 0 : static_cast<double>(a - b);
    }

  private:
    NodePtr l_, r_;
};

// ---- text building ------------------------------------------------------------------------------

class Concat final : public Node {
  public:
    Concat(std::vector<NodePtr> parts, uint32_t width)
        : Node(ValueType::Character, width), parts_(std::move(parts)), buffer_(makeBuffer(width)) {
        for (auto& part : parts_)
            adopt(*part);
    }
    Text text(const uint8_t* r) const override {
        uint32_t size = 0;
        for (const auto& part : parts_) {
            const Text t = part->text(r);
            std::memcpy(buffer_.get() + size, t.data, t.size);
            size += t.size;
        }
        return {buffer_.get(), size};
    }

  private:
    std::vector<NodePtr> parts_;
    std::unique_ptr<uint8_t[]> buffer_;
};

// text - text: the left side's trailing blanks move to the end of the result.
class ConcatTrimmed final : public Node {
  public:
    ConcatTrimmed(NodePtr l, NodePtr r)
        : Node(ValueType::Character, l->width() + r->width()), l_(std::move(l)), r_(std::move(r)),
          buffer_(makeBuffer(width())) {
        adopt(*l_);
        adopt(*r_);
    }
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
    mutable uint8_t buffer_[10];
};

// TRANSFORM of a logical: T/F, Y/N or .T./.F. depending on the picture.
class LogicalText final : public Node {
  public:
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
        if (count_) count = static_cast<uint32_t>(toLong(count_->number(r), 0, kMaxTextWidth));
        if (kind_ == FromEnd) {
            count = std::min(count, t.size);
            return {t.data + (t.size - count), count};
        }
        uint32_t skip = 0;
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
    Trim(NodePtr a, bool left, bool right)
        : Node(ValueType::Character, a->width()), a_(std::move(a)), left_(left), right_(right) {
        adopt(*a_);
    }
    Text text(const uint8_t* r) const override {
        Text t = a_->text(r);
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
        if (n.size == 0 || n.size > h.size) return 0;
        const std::string_view hs(reinterpret_cast<const char*>(h.data), h.size);
        const size_t at = hs.find(std::string_view(reinterpret_cast<const char*>(n.data), n.size));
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
        const long d = toLong(decimals_->number(r), -22, 22);
        const double scale = kPow10[d < 0 ? -d : d];
        const double scaled = d < 0 ? v / scale : v * scale;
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
        if (digits[2] <= 2) year += year < 50 ? 2000 : 1900;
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
    const Node& pick(const uint8_t* r) const { return c_->logical(r) ? *a_ : *b_; }
    NodePtr c_, a_, b_;
};

// ---- tokens -------------------------------------------------------------------------------------

enum class Tok {
    End,
    Ident,
    Number,
    String,
    True,
    False,
    DotAnd,
    DotOr,
    DotNot,
    Bang,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Eq,
    Exact,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Dollar,
};

struct Token {
    Tok kind = Tok::End;
    uint32_t pos = 0;       // byte offset in the expression text
    std::string_view raw;   // as written
    std::string_view value; // a string's contents
    double number = 0;
};

bool equalsWord(std::string_view a, std::string_view upperWord) {
    if (a.size() != upperWord.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upperWord[i]) return false;
    }
    return true;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool isIdentStart(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool isIdentChar(uint8_t c) {
    return isIdentStart(c) || isDigit(c);
}

enum class Fn {
    Upper,
    Lower,
    Str,
    Dtoc,
    Dtos,
    Transform,
    Left,
    Right,
    Substr,
    Val,
    Len,
    At,
    Deleted,
    Iif,
    Trim,
    Rtrim,
    Ltrim,
    Alltrim,
    Empty,
    Abs,
    Int,
    Round,
    Ctod,
};

struct FunctionInfo {
    const char* name;
    Fn id;
    int minArgs, maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1},     {"LOWER", Fn::Lower, 1, 1}, {"STR", Fn::Str, 1, 3},
    {"DTOC", Fn::Dtoc, 1, 1},       {"DTOS", Fn::Dtos, 1, 1},   {"TRANSFORM", Fn::Transform, 1, 2},
    {"LEFT", Fn::Left, 2, 2},       {"RIGHT", Fn::Right, 2, 2}, {"SUBSTR", Fn::Substr, 2, 3},
    {"VAL", Fn::Val, 1, 1},         {"LEN", Fn::Len, 1, 1},     {"AT", Fn::At, 2, 2},
    {"DELETED", Fn::Deleted, 0, 0}, {"IIF", Fn::Iif, 3, 3},     {"TRIM", Fn::Trim, 1, 1},
    {"RTRIM", Fn::Rtrim, 1, 1},     {"LTRIM", Fn::Ltrim, 1, 1}, {"ALLTRIM", Fn::Alltrim, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},     {"ABS", Fn::Abs, 1, 1},     {"INT", Fn::Int, 1, 1},
    {"ROUND", Fn::Round, 2, 2},     {"CTOD", Fn::Ctod, 1, 1},
};

// xBase accepts a function name cut to its first four letters or more.
const FunctionInfo* findFunction(std::string_view name) {
    const std::string upper = upperAscii(name);
    for (const auto& f : kFunctions)
        if (upper == f.name) return &f;
    if (upper.size() < 4) return nullptr;
    const FunctionInfo* found = nullptr;
    for (const auto& f : kFunctions) {
        if (std::string_view(f.name).starts_with(upper)) {
            if (found) return nullptr;
            found = &f;
        }
    }
    return found;
}

} // namespace

// ---- parser -------------------------------------------------------------------------------------

class ExpressionParser {
  public:
    ExpressionParser(std::string_view text, const FieldList& fields) : src_(text), fields_(fields) {}

    std::unique_ptr<Expression> run() {
        tokenize();
        if (peek().kind == Tok::End) fail("empty expression");
        NodePtr root = parseOr();
        if (peek().kind != Tok::End) unexpected(peek());
        auto expr = std::unique_ptr<Expression>(new Expression());
        expr->text_ = std::string(src_);
        expr->root_ = std::move(root);
        return expr;
    }

  private:
    struct Operand {
        NodePtr node;
        uint32_t pos;
    };

    // ---- errors

    [[noreturn]] QV_NOINLINE void fail(const std::string& message) { throw ExpressionError(message); }

    [[noreturn]] QV_NOINLINE void unknown(const char* what, std::string_view name) {
        fail(std::string("unknown ") + what + " " + std::string(name));
    }

    [[noreturn]] QV_NOINLINE void tooWide(uint32_t pos) {
        fail("text longer than 65535 characters" + where(pos));
    }

    static std::string where(uint32_t pos) { return " at " + std::to_string(pos + 1); }

    static std::string shown(std::string_view raw) {
        std::string s(raw.substr(0, 30));
        if (raw.size() > 30) s += "...";
        return s;
    }

    [[noreturn]] QV_NOINLINE void unexpected(const Token& t) {
        if (t.kind == Tok::End) fail("unexpected end of expression");
        fail("unexpected '" + shown(t.raw) + "'" + where(t.pos));
    }

    [[noreturn]] QV_NOINLINE void expected(const char* what, const Token& t) {
        if (t.kind == Tok::End) fail(std::string("expected ") + what + " at end of expression");
        fail(std::string("expected ") + what + " but found '" + shown(t.raw) + "'" + where(t.pos));
    }

    struct Nesting {
        explicit Nesting(ExpressionParser& p) : parser(p) {
            if (++parser.nesting_ > kMaxNesting) parser.fail("expression nested too deeply");
        }
        ~Nesting() { --parser.nesting_; }
        ExpressionParser& parser;
    };

    // ---- tokens

    void tokenize() {
        const auto* s = reinterpret_cast<const uint8_t*>(src_.data());
        const auto n = static_cast<uint32_t>(src_.size());
        uint32_t i = 0;
        auto add = [&](Tok kind, uint32_t start, uint32_t end) {
            Token t;
            t.kind = kind;
            t.pos = start;
            t.raw = src_.substr(start, end - start);
            tokens_.push_back(t);
        };
        while (i < n) {
            const uint8_t c = s[i];
            const uint32_t start = i;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(s[i + 1]))) {
                while (i < n && isDigit(s[i]))
                    ++i;
                // "1." is a number, but in "1.AND." the point belongs to the operator.
                if (i < n && s[i] == '.' && dotWordAt(i) == Tok::End) {
                    ++i;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
                add(Tok::Number, start, i);
                Token& t = tokens_.back();
                const auto res = std::from_chars(t.raw.data(), t.raw.data() + t.raw.size(), t.number);
                if (res.ec == std::errc::result_out_of_range) {
                    const bool large = t.raw.find_first_of("123456789") < t.raw.find('.');
                    t.number = large ? HUGE_VAL : 0.0;
                }
            } else if (c == '.') {
                const Tok kind = dotWordAt(i);
                if (kind == Tok::End) fail("unexpected '.'" + where(i));
                ++i;
                while (s[i] != '.')
                    ++i;
                add(kind, start, ++i);
            } else if (isIdentStart(c)) {
                while (i < n && isIdentChar(s[i]))
                    ++i;
                add(Tok::Ident, start, i);
            } else if (c == '"' || c == '\'' || c == '[') {
                const uint8_t close = c == '[' ? ']' : c;
                ++i;
                while (i < n && s[i] != close)
                    ++i;
                if (i == n) fail("unterminated string" + where(start));
                ++i;
                if (i - start - 2 > kMaxTextWidth)
                    fail("text literal longer than 65535 characters" + where(start));
                add(Tok::String, start, i);
                tokens_.back().value = src_.substr(start + 1, i - start - 2);
            } else {
                const uint8_t next = i + 1 < n ? s[i + 1] : 0;
                Tok kind;
                uint32_t len = 1;
                switch (c) {
                case '(':
                    kind = Tok::LParen;
                    break;
                case ')':
                    kind = Tok::RParen;
                    break;
                case ',':
                    kind = Tok::Comma;
                    break;
                case '+':
                    kind = Tok::Plus;
                    break;
                case '-':
                    kind = Tok::Minus;
                    break;
                case '*':
                    kind = Tok::Star;
                    break;
                case '/':
                    kind = Tok::Slash;
                    break;
                case '%':
                    kind = Tok::Percent;
                    break;
                case '$':
                    kind = Tok::Dollar;
                    break;
                case '#':
                    kind = Tok::Ne;
                    break;
                case '=':
                    kind = next == '=' ? (len = 2, Tok::Exact) : Tok::Eq;
                    break;
                case '!':
                    kind = next == '=' ? (len = 2, Tok::Ne) : Tok::Bang;
                    break;
                case '<':
                    kind = next == '>' ? (len = 2, Tok::Ne) : next == '=' ? (len = 2, Tok::Le) : Tok::Lt;
                    break;
                case '>':
                    kind = next == '=' ? (len = 2, Tok::Ge) : Tok::Gt;
                    break;
                default:
                    if (c >= 0x20 && c < 0x7F)
                        fail(std::string("unexpected '") + static_cast<char>(c) + "'" + where(i));
                    fail("unexpected character " + std::to_string(c) + where(i));
                }
                i += len;
                add(kind, start, i);
            }
        }
        Token end;
        end.pos = n;
        tokens_.push_back(end);
    }

    // .T. .F. .Y. .N. .AND. .OR. .NOT. starting at src_[i] (a point), or Tok::End.
    Tok dotWordAt(uint32_t i) const {
        size_t j = i + 1;
        while (j < src_.size() && ((src_[j] >= 'A' && src_[j] <= 'Z') || (src_[j] >= 'a' && src_[j] <= 'z')))
            ++j;
        if (j >= src_.size() || src_[j] != '.') return Tok::End;
        const std::string_view word = src_.substr(i + 1, j - i - 1);
        if (equalsWord(word, "T") || equalsWord(word, "Y")) return Tok::True;
        if (equalsWord(word, "F") || equalsWord(word, "N")) return Tok::False;
        if (equalsWord(word, "AND")) return Tok::DotAnd;
        if (equalsWord(word, "OR")) return Tok::DotOr;
        if (equalsWord(word, "NOT")) return Tok::DotNot;
        return Tok::End;
    }

    const Token& peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

    bool isWord(const Token& t, std::string_view word) const {
        return t.kind == Tok::Ident && equalsWord(t.raw, word);
    }
    static bool startsOperand(const Token& t) {
        switch (t.kind) {
        case Tok::Ident:
        case Tok::Number:
        case Tok::String:
        case Tok::True:
        case Tok::False:
        case Tok::DotNot:
        case Tok::Bang:
        case Tok::LParen:
        case Tok::Plus:
        case Tok::Minus:
            return true;
        default:
            return false;
        }
    }
    bool atOr() const { return peek().kind == Tok::DotOr || isWord(peek(), "OR"); }
    bool atAnd() const { return peek().kind == Tok::DotAnd || isWord(peek(), "AND"); }
    // NOT without points is the operator unless the table has a field of that name used as such.
    bool atNot() const {
        const Token& t = peek();
        if (t.kind == Tok::DotNot || t.kind == Tok::Bang) return true;
        if (!isWord(t, "NOT")) return false;
        return findField(fields_, "NOT") < 0 || startsOperand(peek(1));
    }

    // ---- nodes

    NodePtr finish(NodePtr node) {
        if (node->height() > kMaxHeight) fail("expression nested too deeply");
        if (!node->constant() || node->isLiteral()) return node;
        switch (node->type()) {
        case ValueType::Logical:
            return std::make_unique<LogicalLiteral>(node->logical(nullptr));
        case ValueType::Numeric:
            return std::make_unique<NumberLiteral>(node->number(nullptr));
        case ValueType::Date:
            return std::make_unique<DateLiteral>(node->date(nullptr));
        case ValueType::Character: {
            const Text t = node->text(nullptr);
            return std::make_unique<TextLiteral>(std::string(reinterpret_cast<const char*>(t.data), t.size),
                                                 node->width());
        }
        }
        return node;
    }

    void reserve(uint64_t bytes) {
        bufferBytes_ += bytes;
        if (bufferBytes_ > kMaxBufferBytes) fail("expression too large");
    }

    void requireType(const Operand& o, ValueType t, const std::string& what) {
        if (o.node->type() != t)
            fail(what + " needs " + (t == ValueType::Logical ? "a logical value" : std::string(typeName(t))) +
                 ", got " + typeName(o.node->type()) + where(o.pos));
    }

    // ---- grammar: OR < AND < NOT < comparison < + - < * / % < unary sign < primary
    //
    // The parse functions recurse once per nesting level, so they keep their frames small and leave
    // building nodes and error messages to separate, non-inlined functions.

    Operand operand(NodePtr (ExpressionParser::*parse)()) {
        const uint32_t pos = peek().pos;
        return {(this->*parse)(), pos};
    }

    NodePtr parseOr() { return parseJunction(false); }
    NodePtr parseAnd() { return parseJunction(true); }

    NodePtr parseJunction(bool isAnd) {
        auto parseItem = isAnd ? &ExpressionParser::parseNot : &ExpressionParser::parseAnd;
        Operand first = operand(parseItem);
        if (!(isAnd ? atAnd() : atOr())) return std::move(first.node);
        std::vector<Operand> items;
        items.push_back(std::move(first));
        while (isAnd ? atAnd() : atOr()) {
            next();
            items.push_back(operand(parseItem));
        }
        return junctionNode(isAnd, items);
    }

    NodePtr parseNot() {
        if (!atNot()) return parseCompare();
        Nesting nesting(*this);
        next();
        return notNode(operand(&ExpressionParser::parseNot));
    }

    NodePtr parseCompare() {
        Operand left = operand(&ExpressionParser::parseAdd);
        for (;;) {
            const Tok kind = peek().kind;
            if (kind != Tok::Dollar && kind != Tok::Eq && kind != Tok::Exact && kind != Tok::Ne &&
                kind != Tok::Lt && kind != Tok::Gt && kind != Tok::Le && kind != Tok::Ge)
                return std::move(left.node);
            const uint32_t pos = next().pos;
            Operand right = operand(&ExpressionParser::parseAdd);
            left.node = compareNode(kind, pos, std::move(left.node), std::move(right.node));
        }
    }

    NodePtr parseAdd() {
        Operand left = operand(&ExpressionParser::parseMul);
        // a+b+c of texts is gathered into one node with one buffer; while parts is in use it
        // stands for the left operand.
        std::vector<NodePtr> parts;
        uint64_t partsWidth = 0;
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token& op = next();
            const bool minus = op.kind == Tok::Minus;
            const uint32_t pos = op.pos;
            Operand right = operand(&ExpressionParser::parseMul);
            const bool text = right.node->type() == ValueType::Character &&
                              (!parts.empty() || left.node->type() == ValueType::Character);
            if (text && !minus) {
                if (parts.empty()) {
                    partsWidth = left.node->width();
                    parts.push_back(std::move(left.node));
                }
                partsWidth += right.node->width();
                if (partsWidth > kMaxTextWidth) tooWide(pos);
                parts.push_back(std::move(right.node));
                continue;
            }
            if (!parts.empty()) left.node = concatNode(parts, partsWidth);
            left.node = addNode(minus, pos, std::move(left.node), std::move(right.node));
        }
        if (!parts.empty()) left.node = concatNode(parts, partsWidth);
        return std::move(left.node);
    }

    NodePtr parseMul() {
        Operand left = operand(&ExpressionParser::parseUnary);
        for (;;) {
            const Tok kind = peek().kind;
            if (kind != Tok::Star && kind != Tok::Slash && kind != Tok::Percent) return std::move(left.node);
            next();
            Operand right = operand(&ExpressionParser::parseUnary);
            left.node = mulNode(kind, std::move(left), std::move(right));
        }
    }

    NodePtr parseUnary() {
        const Tok kind = peek().kind;
        if (kind == Tok::Plus || kind == Tok::Minus) {
            Nesting nesting(*this);
            next();
            return signNode(kind == Tok::Minus, operand(&ExpressionParser::parseUnary));
        }
        if (atNot()) return parseNot(); // lets "X = !Y" through
        return parsePrimary();
    }

    NodePtr parsePrimary() {
        const Token& t = next();
        if (t.kind == Tok::LParen) {
            Nesting nesting(*this);
            NodePtr inner = parseOr();
            if (peek().kind != Tok::RParen) expected("')'", peek());
            next();
            return inner;
        }
        if (t.kind == Tok::Ident && peek().kind == Tok::LParen) {
            const FunctionInfo* fn = findFunction(t.raw);
            if (!fn) unknown("function", t.raw);
            const uint32_t pos = t.pos;
            Nesting nesting(*this);
            next(); // (
            std::vector<Operand> args;
            if (peek().kind != Tok::RParen) {
                for (;;) {
                    args.push_back(operand(&ExpressionParser::parseOr));
                    if (peek().kind != Tok::Comma) break;
                    next();
                }
            }
            if (peek().kind != Tok::RParen) expected("',' or ')'", peek());
            next();
            return callNode(*fn, args, pos);
        }
        return leafNode(t);
    }

    // ---- node builders

    QV_NOINLINE NodePtr leafNode(const Token& t) {
        switch (t.kind) {
        case Tok::Number:
            return std::make_unique<NumberLiteral>(t.number);
        case Tok::String:
            return std::make_unique<TextLiteral>(std::string(t.value), static_cast<uint32_t>(t.value.size()));
        case Tok::True:
            return std::make_unique<LogicalLiteral>(true);
        case Tok::False:
            return std::make_unique<LogicalLiteral>(false);
        case Tok::Ident:
            return fieldNode(t);
        default:
            unexpected(t);
        }
    }

    QV_NOINLINE NodePtr junctionNode(bool isAnd, std::vector<Operand>& items) {
        for (const auto& item : items)
            requireType(item, ValueType::Logical, isAnd ? "operator .AND." : "operator .OR.");
        // Literal terms decide or drop out: X AND .T. is X, X OR .T. is .T.
        std::vector<NodePtr> kept;
        for (auto& item : items) {
            if (item.node->isLiteral()) {
                if (item.node->logical(nullptr) != isAnd) return std::make_unique<LogicalLiteral>(!isAnd);
                continue;
            }
            kept.push_back(std::move(item.node));
        }
        if (kept.empty()) return std::make_unique<LogicalLiteral>(isAnd);
        if (kept.size() == 1) return std::move(kept.front());
        return finish(std::make_unique<Junction>(isAnd, std::move(kept)));
    }

    QV_NOINLINE NodePtr notNode(Operand a) {
        requireType(a, ValueType::Logical, "operator .NOT.");
        return finish(std::make_unique<Not>(std::move(a.node)));
    }

    QV_NOINLINE NodePtr compareNode(Tok kind, uint32_t pos, NodePtr l, NodePtr r) {
        const ValueType lt = l->type(), rt = r->type();
        if (kind == Tok::Dollar) {
            if (lt != ValueType::Character || rt != ValueType::Character)
                fail(std::string("operator $ needs text on both sides, got ") + typeName(lt) + " and " +
                     typeName(rt) + where(pos));
            return finish(std::make_unique<Contains>(std::move(l), std::move(r)));
        }
        const Cmp op = kind == Tok::Eq      ? Cmp::Eq
                       : kind == Tok::Exact ? Cmp::Exact
                       : kind == Tok::Ne    ? Cmp::Ne
                       : kind == Tok::Lt    ? Cmp::Lt
                       : kind == Tok::Gt    ? Cmp::Gt
                       : kind == Tok::Le    ? Cmp::Le
                                            : Cmp::Ge;
        if (lt != rt)
            fail(std::string("cannot compare ") + typeName(lt) + " with " + typeName(rt) + where(pos));
        if (lt == ValueType::Logical && op != Cmp::Eq && op != Cmp::Ne && op != Cmp::Exact)
            fail("logical values can only be compared for equality" + where(pos));
        if (lt == ValueType::Character && r->isLiteral() && !l->constant()) {
            const auto& literal = static_cast<const TextLiteral&>(*r).value();
            // Every text begins with the empty text.
            if (literal.empty() && op != Cmp::Exact)
                return std::make_unique<LogicalLiteral>(op == Cmp::Eq || op == Cmp::Le || op == Cmp::Ge);
            if (auto* field = dynamic_cast<const FieldText*>(l.get()))
                return std::make_unique<CompareFieldLiteral>(op, field->offset(), field->width(), literal,
                                                             nullptr);
            if (auto* mapped = dynamic_cast<const CaseMap*>(l.get()))
                if (auto* field = dynamic_cast<const FieldText*>(&mapped->argument()))
                    return std::make_unique<CompareFieldLiteral>(op, field->offset(), field->width(), literal,
                                                                 mapped->table());
        }
        return finish(std::make_unique<Compare>(op, std::move(l), std::move(r)));
    }

    QV_NOINLINE NodePtr concatNode(std::vector<NodePtr>& parts, uint64_t width) {
        reserve(width);
        NodePtr node = finish(std::make_unique<Concat>(std::move(parts), static_cast<uint32_t>(width)));
        parts.clear();
        return node;
    }

    QV_NOINLINE NodePtr addNode(bool minus, uint32_t pos, NodePtr l, NodePtr r) {
        const ValueType lt = l->type(), rt = r->type();
        NodePtr node;
        if (lt == ValueType::Character && rt == ValueType::Character && minus) {
            const uint64_t width = uint64_t{l->width()} + r->width();
            if (width > kMaxTextWidth) tooWide(pos);
            reserve(width);
            node = std::make_unique<ConcatTrimmed>(std::move(l), std::move(r));
        } else if (lt == ValueType::Numeric && rt == ValueType::Numeric) {
            node = std::make_unique<Arithmetic>(minus ? '-' : '+', std::move(l), std::move(r));
        } else if (lt == ValueType::Date && rt == ValueType::Numeric) {
            node = std::make_unique<DateShift>(std::move(l), std::move(r), minus);
        } else if (lt == ValueType::Numeric && rt == ValueType::Date && !minus) {
            node = std::make_unique<DateShift>(std::move(r), std::move(l), false);
        } else if (lt == ValueType::Date && rt == ValueType::Date && minus) {
            node = std::make_unique<DateDiff>(std::move(l), std::move(r));
        } else {
            fail(std::string("operator ") + (minus ? "-" : "+") + " cannot combine " + typeName(lt) +
                 " and " + typeName(rt) + where(pos));
        }
        return finish(std::move(node));
    }

    QV_NOINLINE NodePtr mulNode(Tok kind, Operand l, Operand r) {
        const char op = kind == Tok::Star ? '*' : kind == Tok::Slash ? '/' : '%';
        const std::string what = std::string("operator ") + op;
        requireType(l, ValueType::Numeric, what);
        requireType(r, ValueType::Numeric, what);
        return finish(std::make_unique<Arithmetic>(op, std::move(l.node), std::move(r.node)));
    }

    QV_NOINLINE NodePtr signNode(bool minus, Operand a) {
        requireType(a, ValueType::Numeric, minus ? "unary -" : "unary +");
        if (!minus) return std::move(a.node);
        return finish(std::make_unique<Negate>(std::move(a.node)));
    }

    NodePtr fieldNode(const Token& t) {
        const int index = findField(fields_, t.raw);
        if (index < 0) unknown("field", t.raw);
        const FieldDef& f = fields_[index];
        switch (f.type) {
        case 'N':
        case 'F':
            return std::make_unique<FieldNumber>(f.offset, f.width);
        case 'L':
            if (f.width >= 1) return std::make_unique<FieldLogical>(f.offset);
            return std::make_unique<LogicalLiteral>(false);
        case 'D':
            if (f.width >= 8) return std::make_unique<FieldDate>(f.offset);
            return std::make_unique<DateLiteral>(0);
        case 'I':
            if (f.width == 4) return std::make_unique<FieldBinaryNumber>(f.offset, 'I');
            break;
        case 'B':
        case 'Y':
            if (f.width == 8) return std::make_unique<FieldBinaryNumber>(f.offset, f.type);
            break;
        default:
            break;
        }
        return std::make_unique<FieldText>(f.offset, f.width);
    }

    // A parse-time constant argument (STR width, LEFT count, TRANSFORM picture).
    bool isConstant(const Operand& a) const { return a.node->isLiteral(); }

    int constantInt(const Operand& a, const std::string& what, long lo, long hi) {
        if (!isConstant(a) || a.node->type() != ValueType::Numeric)
            fail(what + " must be a constant number" + where(a.pos));
        const double v = a.node->number(nullptr);
        if (!(v >= lo && v < hi + 1))
            fail(what + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + where(a.pos));
        return static_cast<int>(v);
    }

    QV_NOINLINE NodePtr callNode(const FunctionInfo& fn, std::vector<Operand>& args, uint32_t pos) {
        const std::string name = fn.name;
        const int count = static_cast<int>(args.size());
        if (count < fn.minArgs || count > fn.maxArgs) {
            std::string range = fn.minArgs == fn.maxArgs
                                    ? std::to_string(fn.minArgs)
                                    : std::to_string(fn.minArgs) + " to " + std::to_string(fn.maxArgs);
            if (fn.maxArgs == 0) range = "no";
            fail(name + " takes " + range + (fn.maxArgs == 1 ? " argument" : " arguments") + ", got " +
                 std::to_string(count) + where(pos));
        }
        auto need = [&](int i, ValueType t) {
            requireType(args[i], t, name + " argument " + std::to_string(i + 1));
        };
        auto take = [&](int i) { return std::move(args[i].node); };
        NodePtr node;
        switch (fn.id) {
        case Fn::Upper:
        case Fn::Lower:
            need(0, ValueType::Character);
            reserve(args[0].node->width());
            node = std::make_unique<CaseMap>(take(0), fn.id == Fn::Upper);
            break;
        case Fn::Str: {
            need(0, ValueType::Numeric);
            const int width = count > 1 ? constantInt(args[1], "STR width", 1, kMaxStrWidth) : 10;
            const int decimals = count > 2 ? constantInt(args[2], "STR decimals", 0, kMaxStrDecimals) : 0;
            node = std::make_unique<Str>(take(0), width, decimals);
            break;
        }
        case Fn::Dtoc:
        case Fn::Dtos:
            need(0, ValueType::Date);
            node = std::make_unique<DateText>(take(0), fn.id == Fn::Dtos);
            break;
        case Fn::Transform:
            node = transform(args, pos);
            break;
        case Fn::Left:
        case Fn::Right:
        case Fn::Substr: {
            need(0, ValueType::Character);
            for (int i = 1; i < count; ++i)
                need(i, ValueType::Numeric);
            const int countArg = fn.id == Fn::Substr ? 2 : 1;
            uint32_t width = args[0].node->width();
            if (countArg < count && isConstant(args[countArg]))
                width = static_cast<uint32_t>(
                    std::min<long>(width, toLong(args[countArg].node->number(nullptr), 0, kMaxTextWidth)));
            NodePtr start = fn.id == Fn::Substr ? take(1) : nullptr;
            NodePtr n = countArg < count ? take(countArg) : nullptr;
            node = std::make_unique<Substr>(take(0), std::move(start), std::move(n), width,
                                            fn.id == Fn::Right ? Substr::FromEnd : Substr::FromStart);
            break;
        }
        case Fn::Val:
        case Fn::Len:
            need(0, ValueType::Character);
            node = std::make_unique<TextToNumber>(take(0),
                                                  fn.id == Fn::Val ? TextToNumber::Val : TextToNumber::Len);
            break;
        case Fn::At:
            need(0, ValueType::Character);
            need(1, ValueType::Character);
            node = std::make_unique<At>(take(0), take(1));
            break;
        case Fn::Deleted:
            node = std::make_unique<Deleted>();
            break;
        case Fn::Iif:
            need(0, ValueType::Logical);
            if (args[1].node->type() != args[2].node->type())
                fail(std::string("IIF branches must have the same type, got ") +
                     typeName(args[1].node->type()) + " and " + typeName(args[2].node->type()) + where(pos));
            node = std::make_unique<Iif>(take(0), take(1), take(2));
            break;
        case Fn::Trim:
        case Fn::Rtrim:
        case Fn::Ltrim:
        case Fn::Alltrim:
            need(0, ValueType::Character);
            node = std::make_unique<Trim>(take(0), fn.id == Fn::Ltrim || fn.id == Fn::Alltrim,
                                          fn.id != Fn::Ltrim);
            break;
        case Fn::Empty:
            node = std::make_unique<Empty>(take(0));
            break;
        case Fn::Abs:
        case Fn::Int:
            need(0, ValueType::Numeric);
            node = std::make_unique<NumberFunction>(
                take(0), nullptr, fn.id == Fn::Abs ? NumberFunction::Abs : NumberFunction::Int);
            break;
        case Fn::Round:
            need(0, ValueType::Numeric);
            need(1, ValueType::Numeric);
            node = std::make_unique<NumberFunction>(take(0), take(1), NumberFunction::Round);
            break;
        case Fn::Ctod:
            need(0, ValueType::Character);
            node = std::make_unique<Ctod>(take(0));
            break;
        }
        return finish(std::move(node));
    }

    NodePtr transform(std::vector<Operand>& args, uint32_t pos) {
        std::string picture;
        if (args.size() > 1) {
            if (!isConstant(args[1]) || args[1].node->type() != ValueType::Character)
                fail("TRANSFORM picture must be a constant text" + where(args[1].pos));
            picture = upperAscii(static_cast<const TextLiteral&>(*args[1].node).value());
        }
        NodePtr value = std::move(args[0].node);
        switch (value->type()) {
        case ValueType::Logical:
            if (picture.empty()) return std::make_unique<LogicalText>(std::move(value), ".T.", ".F.");
            if (picture == "L") return std::make_unique<LogicalText>(std::move(value), "T", "F");
            if (picture == "Y") return std::make_unique<LogicalText>(std::move(value), "Y", "N");
            break;
        case ValueType::Character:
            if (picture.empty()) return value;
            if (picture == "@!") {
                reserve(value->width());
                return std::make_unique<CaseMap>(std::move(value), true);
            }
            break;
        case ValueType::Date:
            if (picture.empty()) return std::make_unique<DateText>(std::move(value), false);
            break;
        case ValueType::Numeric:
            fail("TRANSFORM of a number is not supported; use STR" + where(pos));
        }
        fail("TRANSFORM picture \"" + shown(picture) + "\" is not supported for " + typeName(value->type()) +
             where(args[1].pos));
    }

    std::string_view src_;
    const FieldList& fields_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int nesting_ = 0;
    uint64_t bufferBytes_ = 0;
};

// ---- Expression ---------------------------------------------------------------------------------

std::unique_ptr<Expression> Expression::parse(std::string_view text, const FieldList& fields) {
    return ExpressionParser(text, fields).run();
}

Expression::~Expression() = default;

ValueType Expression::type() const {
    return root_->type();
}

bool Expression::test(const uint8_t* record) const {
    return root_->logical(record);
}

char Expression::keyType() const {
    switch (root_->type()) {
    case ValueType::Character:
        return 'C';
    case ValueType::Numeric:
        return 'N';
    case ValueType::Date:
        return 'D';
    case ValueType::Logical:
        return 'L';
    }
    return 'C';
}

uint16_t Expression::keyLength() const {
    switch (root_->type()) {
    case ValueType::Character:
        return static_cast<uint16_t>(root_->width());
    case ValueType::Numeric:
    case ValueType::Date:
        return 8;
    case ValueType::Logical:
        return 1;
    }
    return 0;
}

void Expression::key(const uint8_t* record, uint8_t* out) const {
    switch (root_->type()) {
    case ValueType::Character: {
        const auto t = root_->text(record);
        std::memcpy(out, t.data, t.size);
        std::memset(out + t.size, ' ', root_->width() - t.size);
        break;
    }
    case ValueType::Numeric:
        encodeNumericKey(root_->number(record), out);
        break;
    case ValueType::Date:
        encodeNumericKey(static_cast<double>(root_->date(record)), out);
        break;
    case ValueType::Logical:
        out[0] = root_->logical(record) ? 'T' : 'F';
        break;
    }
}

std::string Expression::evaluateText(const uint8_t* record) const {
    switch (root_->type()) {
    case ValueType::Character: {
        const auto t = root_->text(record);
        return std::string(reinterpret_cast<const char*>(t.data), t.size);
    }
    case ValueType::Numeric:
        return plainNumber(root_->number(record));
    case ValueType::Date: {
        uint8_t buf[10];
        int y = 0, m = 0, d = 0;
        fromJulianDay(root_->date(record), y, m, d);
        if (y == 0) return "  /  /    ";
        writeDigits(buf, m, 2), writeDigits(buf + 3, d, 2), writeDigits(buf + 6, y, 4);
        buf[2] = buf[5] = '/';
        return std::string(reinterpret_cast<const char*>(buf), 10);
    }
    case ValueType::Logical:
        return root_->logical(record) ? "T" : "F";
    }
    return {};
}

// ---- keys and dates -----------------------------------------------------------------------------

void encodeNumericKey(double value, uint8_t out[8]) {
    if (value == 0) value = 0.0; // -0 sorts with 0
    auto bits = std::bit_cast<uint64_t>(value);
    bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[i] = static_cast<uint8_t>(bits);
}

double decodeNumericKey(const uint8_t in[8]) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | in[i];
    bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
    return std::bit_cast<double>(bits);
}

long julianDay(int year, int month, int day) {
    return validDate(year, month, day) ? jdnOf(year, month, day) : 0;
}

void fromJulianDay(long jd, int& year, int& month, int& day) {
    if (jd < kFirstDay || jd > kLastDay) {
        year = month = day = 0;
        return;
    }
    const long a = jd + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

} // namespace qv::engine
