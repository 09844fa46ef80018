/*
 * Turns C++ source text into a list of tokens in one forward pass. Backslash-newlines are taken
 * out first, with a table kept of the line each remaining character came from; a cursor then walks
 * the joined text, and each step either skips whitespace or a comment or appends one token and
 * moves past it. Tokens therefore carry their original line numbers even after joining. Bracket
 * matching works afterwards on the finished tokens alone.
 */
#include "tests/layout/SourceTokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace layouttest {

namespace {

// The source with every backslash-newline removed, and the line each of its
// characters comes from.
struct Spliced {
  std::string text;
  // Runs parallel to the text: lines[i] belongs to text[i], so both must grow together. "a",
  // backslash, newline, "b" gives "ab" with lines {1, 2}.
  std::vector<std::size_t> lines;
};

Spliced splice(const std::string& source) {
  Spliced spliced;
  std::size_t line = 1;
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (source[at] == '\\' && at + 1 < source.size() && source[at + 1] == '\n') {
      ++at;
      ++line;
      continue;
    }
    spliced.text += source[at];
    spliced.lines.push_back(line);
    // Counted after the push, so a newline belongs to the line it ends.
    if (source[at] == '\n') ++line;
  }
  return spliced;
}

// The cast matters: passing a negative char, such as a UTF-8 byte where char is signed, to the
// <cctype> functions is undefined.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The encoding prefixes a string literal may carry, raw ones ending in R.
bool isStringPrefix(std::string_view word) {
  constexpr std::array<std::string_view, 9> kPrefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
  return std::find(kPrefixes.begin(), kPrefixes.end(), word) != kPrefixes.end();
}

bool isCharacterPrefix(std::string_view word) { return word == "u8" || word == "u" || word == "U" || word == "L"; }

class Lexer {
 public:
  explicit Lexer(const std::string& source) : source_(splice(source)), text_(source_.text) {}

  std::vector<Token> run() {
    while (at_ < text_.size()) step();
    // Moves the tokens out and leaves the cursor at the end, so a Lexer serves for one run.
    return std::move(tokens_);
  }

 private:
  char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

  void step() {
    const char c = peek();
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at_;
    } else if (c == '/' && peek(1) == '/') {
      // Stops at the newline, leaving it to the whitespace branch; with no newline, npos is the
      // larger value and min picks the end of the text.
      at_ = std::min(text_.find('\n', at_), text_.size());
    } else if (c == '/' && peek(1) == '*') {
      const auto end = text_.find("*/", at_ + 2);
      at_ = end == std::string::npos ? text_.size() : end + 2;
    } else if (isIdentifierStart(c)) {
      word();
    } else if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
      number();
    } else if (c == '"') {
      quoted(at_, '"');
    } else if (c == '\'') {
      quoted(at_, '\'');
    } else if ((c == ':' && peek(1) == ':') || (c == '-' && peek(1) == '>')) {
      push(Token::Kind::Punctuator, at_, at_ + 2);
    } else {
      // ">>" becomes two tokens, which lets closingToken count each closing bracket of nested
      // template arguments.
      push(Token::Kind::Punctuator, at_, at_ + 1);
    }
  }

  void push(Token::Kind kind, std::size_t start, std::size_t end) {
    tokens_.push_back({kind, text_.substr(start, end - start), source_.lines[start]});
    at_ = end;
  }

  // An identifier, or the prefix of the literal it opens.
  void word() {
    const std::size_t start = at_;
    std::size_t end = start;
    while (end < text_.size() && isIdentifierPart(text_[end])) ++end;
    const std::string_view spelled(text_.data() + start, end - start);
    const char next = end < text_.size() ? text_[end] : '\0';
    if (next == '"' && isStringPrefix(spelled)) {
      if (spelled.back() == 'R') {
        raw(start, end);
      } else {
        quoted(start, '"', end);
      }
    } else if (next == '\'' && isCharacterPrefix(spelled)) {
      quoted(start, '\'', end);
    } else {
      push(Token::Kind::Identifier, start, end);
    }
  }

  // A preprocessing number: digits, letters, dots, signed exponents and
  // digit separators.
  void number() {
    const std::size_t start = at_;
    std::size_t end = start + 1;
    while (end < text_.size()) {
      const char c = text_[end];
      const char next = end + 1 < text_.size() ? text_[end + 1] : '\0';
      // Tested before the plain letter case, which would take the "e" of 1e+5 alone and end the
      // number at the sign.
      if ((c == 'e' || c == 'E' || c == 'p' || c == 'P') && (next == '+' || next == '-')) {
        end += 2;
      } else if (c == '\'' && isIdentifierPart(next)) {
        end += 2;
      } else if (isIdentifierPart(c) || c == '.') {
        ++end;
      } else {
        break;
      }
    }
    push(Token::Kind::Number, start, end);
  }

  // A string or character literal whose quote is at `quote` (after its
  // prefix, which starts at `start`); one left open ends with its line.
  void quoted(std::size_t start, char mark, std::size_t quote = std::string::npos) {
    std::size_t end = (quote == std::string::npos ? start : quote) + 1;
    while (end < text_.size() && text_[end] != mark && text_[end] != '\n') end += text_[end] == '\\' ? 2 : 1;
    // An escape advances two characters and may overshoot the end of the text, hence the clamp.
    push(Token::Kind::Literal, start, std::min(end + 1, text_.size()));
  }

  // A raw string: R"delimiter( ... )delimiter", whatever lies between.
  void raw(std::size_t start, std::size_t quote) {
    const auto open = text_.find('(', quote);
    if (open == std::string::npos) return push(Token::Kind::Literal, start, text_.size());
    // For R"x(a)x" the quote is at 1 and the parenthesis at 3, so the delimiter is one character
    // and the closing text is )x".
    const std::string close = ")" + text_.substr(quote + 1, open - quote - 1) + "\"";
    const auto end = text_.find(close, open + 1);
    push(Token::Kind::Literal, start, end == std::string::npos ? text_.size() : end + close.size());
  }

  Spliced source_;
  // Refers into source_, which must stay declared above it so that it is initialised first.
  const std::string& text_;
  std::size_t at_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(const std::string& source) { return Lexer(source).run(); }

// `open` must be a valid index, as it is read unchecked; a token that is no opening bracket gives
// tokens.size(). For "(a(b))" the depth goes 1, 2, 1, 0 and the answer is 5.
std::size_t closingToken(const std::vector<Token>& tokens, std::size_t open) {
  static const std::string kOpens = "({[<";
  static const std::string kCloses = ")}]>";
  const auto kind = kOpens.find(tokens[open].text);
  if (kind == std::string::npos || tokens[open].text.size() != 1) return tokens.size();
  int depth = 0;
  for (std::size_t at = open; at < tokens.size(); ++at) {
    if (tokens[at].kind != Token::Kind::Punctuator) continue;
    if (tokens[at].text[0] == kOpens[kind]) ++depth;
    if (tokens[at].text[0] == kCloses[kind] && --depth == 0) return at;
  }
  return tokens.size();
}

}  // namespace layouttest
