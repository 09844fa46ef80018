#pragma once
// The tokens of a C++ source as the compiler's first phases read them, for
// the rules that look at code rather than text: comments are dropped, a
// backslash at a line's end joins it to the next, and a string literal (raw
// ones included, with any prefix) or a character literal is one token, so
// nothing inside a comment or a literal reads as code. Numbers keep their
// digit separators (1'000), which open no character literal.
//
// Not a whole lexer: punctuation is one character a token, except "::" and
// "->", which the rules read as units; a preprocessing directive is read as
// tokens like any other line.

#include <cstddef>
#include <string>
#include <vector>

namespace layouttest {

struct Token {
  enum class Kind { Identifier, Number, Literal, Punctuator };
  Kind kind;
  std::string text;
  std::size_t line;  // 1-based, where the token starts
};

std::vector<Token> tokenize(const std::string& source);

// The index of the token closing the bracket that `tokens[open]` opens
// ("(", "{", "[" or "<"), counting only that kind; tokens.size() when it is
// never closed.
std::size_t closingToken(const std::vector<Token>& tokens, std::size_t open);

}  // namespace layouttest
