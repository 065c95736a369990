// Tokens of an xBase expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::engine::expr {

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

// The tokens of `text`, ending with one Tok::End; throws ExpressionError naming the place of a
// character or literal it cannot read.
std::vector<Token> tokenize(std::string_view text);

// " at N", the 1-based place in the text that messages name.
std::string where(uint32_t pos);
// Compares with an upper-case ASCII word, ignoring the case of `a`.
bool equalsWord(std::string_view a, std::string_view upperWord);

} // namespace qv::engine::expr
