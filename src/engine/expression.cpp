#include "engine/expression.h"
#include "engine/codepage.h"
#include "engine/expression_lexer.h"
#include "engine/expression_nodes.h"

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

using namespace expr;

namespace {

constexpr int kMaxNesting = 200; // parentheses, calls and prefix operators inside each other
constexpr int kMaxHeight = 1000; // longest chain of nodes; bounds evaluation recursion
constexpr size_t kMaxBufferBytes = 16u << 20;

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
        tokens_ = tokenize(src_);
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

std::optional<std::string> Expression::keyPrefixIn(const Expression& key) const {
    expr::FieldBytes wanted, leading;
    std::string prefix;
    if (type() != ValueType::Logical || key.type() != ValueType::Character ||
        !root_->fieldPrefix(wanted, prefix) || !key.root_->leadingField(leading) || !(wanted == leading))
        return std::nullopt;
    return prefix;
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

} // namespace qv::engine
