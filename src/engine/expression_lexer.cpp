/*
 * Splits expression text into a flat list of tokens in one left-to-right pass, choosing a branch
 * by the first byte of each token. Blanks and line breaks separate tokens and leave none behind.
 * Points are the hard case, since they can sit in a number or fence a word such as .AND., so the
 * number branch and the point branch both ask the same helper. Bad input throws ExpressionError
 * with a position, so a caller gets a complete list or none.
 */
#include "engine/expression_lexer.h"

#include "engine/expression.h"
#include "engine/expression_values.h"

#include <charconv>
#include <cmath>

namespace qv::engine::expr {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw ExpressionError(message);
}

// .T. .F. .Y. .N. .AND. .OR. .NOT. starting at src_[i] (a point), or Tok::End.
Tok dotWordAt(std::string_view src_, uint32_t i) {
    // Letters are scanned up to the first other byte, which must be the closing point. For ".5"
    // the scan stops at once on the digit and the answer is Tok::End.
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

// Bytes from 0x80 up count as letters, so accented Windows-1252 names stay whole. The unsigned
// parameter matters: as a negative char they would fail this test.
bool isIdentStart(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool isIdentChar(uint8_t c) {
    return isIdentStart(c) || isDigit(c);
}

} // namespace

// Only `a` is folded, and only in ASCII, so `upperWord` must already be upper case.
bool equalsWord(std::string_view a, std::string_view upperWord) {
    if (a.size() != upperWord.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upperWord[i]) return false;
    }
    return true;
}

std::string where(uint32_t pos) {
    // Offsets count from 0, messages from 1.
    return " at " + std::to_string(pos + 1);
}

std::vector<Token> tokenize(std::string_view src_) {
    std::vector<Token> tokens_;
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
            if (i < n && s[i] == '.' && dotWordAt(src_, i) == Tok::End) {
                // "1.5" takes the point and its decimals; "1.AND." stops at "1" and leaves ".AND."
                // for the next round.
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            add(Tok::Number, start, i);
            Token& t = tokens_.back();
            const auto res = std::from_chars(t.raw.data(), t.raw.data() + t.raw.size(), t.number);
            if (res.ec == std::errc::result_out_of_range) {
                // A nonzero digit before the point means the value overflowed, otherwise it was
                // too small and becomes 0. Without a point, find returns npos, which is above any
                // digit's position, so a huge integer also counts as large.
                const bool large = t.raw.find_first_of("123456789") < t.raw.find('.');
                t.number = large ? HUGE_VAL : 0.0;
            }
        } else if (c == '.') {
            const Tok kind = dotWordAt(src_, i);
            if (kind == Tok::End) fail("unexpected '.'" + where(i));
            ++i;
            // Needs no bound check because dotWordAt has already found the closing point.
            while (s[i] != '.')
                ++i;
            add(kind, start, ++i);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            add(Tok::Ident, start, i);
        } else if (c == '"' || c == '\'' || c == '[') {
            // There is no escape: the first closing delimiter ends the text, so a text holding one
            // kind of quote needs another delimiter.
            const uint8_t close = c == '[' ? ']' : c;
            ++i;
            while (i < n && s[i] != close)
                ++i;
            if (i == n) fail("unterminated string" + where(start));
            ++i;
            // The 2 is the pair of delimiters: 'abc' spans 5 bytes and counts as 3.
            if (i - start - 2 > kMaxTextWidth)
                fail("text literal longer than 65535 characters" + where(start));
            add(Tok::String, start, i);
            tokens_.back().value = src_.substr(start + 1, i - start - 2);
        } else {
            // At the end of the text 0 stands in, which matches no second operator character.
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
                // Control bytes are reported by number, as they would not show in a message.
                if (c >= 0x20 && c < 0x7F)
                    fail(std::string("unexpected '") + static_cast<char>(c) + "'" + where(i));
                fail("unexpected character " + std::to_string(c) + where(i));
            }
            i += len;
            add(kind, start, i);
        }
    }
    Token end;
    // An error reported at this token points just past the text: for "a+" that is position 3.
    end.pos = n;
    tokens_.push_back(end);
    return tokens_;
}

} // namespace qv::engine::expr
