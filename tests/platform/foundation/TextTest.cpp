/*
 * Checks MD5 digests, whole-text pattern matches, UTF-16 lengths and cuts, and random bytes. The
 * UTF-16 calls take UTF-8 strings but count in UTF-16 units, so a character stored as a surrogate
 * pair counts as two.
 */
#include "platform/foundation/Text.h"
#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>

using foundation::Digest;
using foundation::RegularExpression;
using foundation::SecureRandom;
using foundation::UTF16;

TEST(TextTest, Md5IsLowerCaseHex) {
  EXPECT_EQ(Digest::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Digest::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Digest::md5("旅行"), Digest::md5(std::string("\xe6\x97\x85\xe8\xa1\x8c")));
  EXPECT_EQ(Digest::md5(Digest::md5("abc")).size(), 32u);
}

TEST(TextTest, WholeTextRegularExpressionMatch) {
  const char* email = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
  struct Case {
    const char* pattern;
    std::string text;
    bool matches;
  };
  // A pattern must cover the whole text even without anchors, so "[0-9]+" rejects "12 ". An
  // invalid pattern or runaway backtracking gives false, yet 200000 digits must still match.
  const Case cases[] = {
      {"^[0-9]*$", "", true},
      {"^[0-9]*$", "123", true},
      {"^[0-9]*$", "12a", false},
      {"^1\\d{10}$", "13800138000", true},
      {"^1\\d{10}$", "1380013800", false},
      {email, "a.b@example.com", true},
      {email, "x a.b@example.com", false},
      {"[0-9]+", "12 ", false},
      {"旅.", "旅行", true},
      {"[", "[", false},                                // invalid pattern
      {"(a+)+b", std::string(5000, 'a') + "c", false},  // runaway backtracking
      {"^[0-9]*$", std::string(200000, '7'), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegularExpression::wholeMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text.substr(0, 20);
  }
}

TEST(TextTest, Utf16LengthAndCuts) {
  const std::string smile = "\xf0\x9f\x98\x80";  // one pair
  struct Case {
    std::string text;
    std::size_t length;
    std::size_t cut;
    std::string prefix;
  };
  // A cut never splits a pair: "a", a pair and "b" make 4 units, so a cut at 2 keeps only "a" and
  // a cut at 3 adds the pair. Malformed bytes are counted and kept as they are: the cut-off
  // "\xe6\x97" is two units, the encoded surrogate "\xed\xa0\x80" one.
  const Case cases[] = {
      {"", 0, 3, ""},
      {"abc", 3, 2, "ab"},
      {"旅行", 2, 1, "旅"},
      {"a" + smile + "b", 4, 2, "a"},
      {"a" + smile + "b", 4, 3, "a" + smile},
      {"a\xff" "b", 3, 2, "a\xff"},
      {"\xe6\x97", 2, 1, "\xe6"},
      {"x\xed\xa0\x80y", 3, 2, "x\xed\xa0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UTF16::length(c.text), c.length);
    EXPECT_EQ(UTF16::prefix(c.text, c.cut), c.prefix);
  }
  const std::string text = "a" + smile + "bc";
  // The units are a at 0, the pair at 1 and 2, b at 3 and c at 4. Lengths past the end are
  // clamped, and a start past the end gives an empty string.
  EXPECT_EQ(UTF16::substring(text, 2, 2), smile + "b") << "a pair split at the front is kept whole";
  EXPECT_EQ(UTF16::substring(text, 0, 2), "a") << "a pair split at the back is left out";
  EXPECT_EQ(UTF16::substring(text, 3, 100), "bc");
  EXPECT_EQ(UTF16::substring(text, 9, 1), "");
  EXPECT_EQ(UTF16::toUTF8(UTF16::fromUTF8(text)), text);
  EXPECT_EQ(UTF16::fromUTF8(smile).size(), 2u);
  // A lone surrogate has no UTF-8 form and becomes U+FFFD.
  EXPECT_EQ(UTF16::toUTF8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
}

TEST(TextTest, SecureRandomFillsAndVaries) {
  EXPECT_EQ(SecureRandom::bytes(0).size(), 0u);
  EXPECT_EQ(SecureRandom::bytes(33).size(), 33u);
  EXPECT_NE(SecureRandom::bytes(16), SecureRandom::bytes(16));
}
