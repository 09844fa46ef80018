/*
 * Fixes how loosely typed reply values are read as integers, flags and text. Each literal goes
 * through both integer and flag, since neither follows from the other: "yes" is 0 as an integer
 * but true as a flag.
 */
#include "Src/core/data/ValueReading.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"

using foundation::Value;

namespace {

Value json(const char* text) { return foundation::JSONSerialization::JSONObjectWithData(text).value; }

TEST(ValueReadingTest, IntegerAndFlagReadingsOfEveryKind) {
  struct Case {
    const char* valueJSON;
    std::int32_t integer;
    bool flag;
  };
  // Text is read like a number prefix: "  -7x" skips the spaces and stops at x, giving -7. Too
  // large a number is held at 2147483647, and 2.9 is cut to 2.
  const Case cases[] = {
      {"12", 12, true},           {"\"12\"", 12, true},       {"\"  -7x\"", -7, true},
      {"\"+3\"", 3, true},        {"\"abc\"", 0, false},      {"null", 0, false},
      {"0", 0, false},            {"\"0\"", 0, false},        {"\"007\"", 7, true},
      {"\"yes\"", 0, true},       {"\"Y\"", 0, true},         {"\"true\"", 0, true},
      {"\"no\"", 0, false},       {"\"false\"", 0, false},    {"true", 1, true},
      {"2.9", 2, true},           {"[1]", 0, false},          {"{\"a\":1}", 0, false},
      {"\"99999999999\"", 2147483647, true},
  };
  for (const Case& c : cases) {
    Value v = json(c.valueJSON);
    EXPECT_EQ(ValueReading::integer(v), c.integer) << c.valueJSON;
    EXPECT_EQ(ValueReading::flag(v), c.flag) << c.valueJSON;
  }
  EXPECT_EQ(ValueReading::integer64(json("\"3000000000\"")), 3000000000LL);
}

TEST(ValueReadingTest, TextAndTextFormReadings) {
  Value dict = json(R"({"s":"abc","n":12345,"z":null,"a":[1]})");
  EXPECT_EQ(ValueReading::text(dict, "s"), "abc");
  EXPECT_EQ(ValueReading::text(dict, "n"), "12345");
  EXPECT_EQ(ValueReading::text(dict, "z"), "");
  EXPECT_EQ(ValueReading::text(dict, "a"), "");
  EXPECT_EQ(ValueReading::text(dict, "missing"), "");
  // Unlike text, textForm keeps a missing key, "(null)", apart from a stored null, "<null>".
  EXPECT_EQ(ValueReading::textForm(dict, "n"), "12345");
  EXPECT_EQ(ValueReading::textForm(dict, "missing"), "(null)");
  EXPECT_EQ(ValueReading::textForm(dict, "z"), "<null>");
  EXPECT_TRUE(ValueReading::hasCharacters(dict["s"]));
  // False although text gives "12345" for this key: only a real, non-empty text has characters.
  EXPECT_FALSE(ValueReading::hasCharacters(dict["n"]));
  EXPECT_FALSE(ValueReading::hasCharacters(Value("")));
}

}  // namespace
