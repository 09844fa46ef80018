/*
 * Checks the JSON reader and writer through their results, which carry a value or text together
 * with an error. Reading must keep what JSON itself does not spell out: whether a number is
 * signed, unsigned, floating or a boolean. Numbers out of range, malformed text and values with no
 * JSON form must each end in their defined result, and failures leave no partial value or text.
 */
#include "platform/foundation/JSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using foundation::JSONSerialization;
using foundation::NumberKind;
using foundation::Value;

TEST(JSONSerializationTest, RoundTripsKeepValuesAndKinds) {
  struct Case {
    std::string text;
    std::optional<NumberKind> kind;  // of the value, when it is a number
  };
  // The integers sit on the edges of their kinds: 9223372036854775807 is the largest signed 64-bit
  // value, and one more must turn unsigned. A fraction or exponent makes a double, even in 1.0.
  const Case cases[] = {
      {"9223372036854775807", NumberKind::Int64},
      {"-9223372036854775808", NumberKind::Int64},
      {"9223372036854775808", NumberKind::UInt64},
      {"18446744073709551615", NumberKind::UInt64},
      {"0.1", NumberKind::Double},
      {"1.0", NumberKind::Double},
      {"3.141592653589793", NumberKind::Double},
      {"1e-300", NumberKind::Double},
      {"true", NumberKind::Bool},
      {"null", std::nullopt},
      {"\"\\u65c5\\u884c \\ud83d\\ude00\"", std::nullopt},
      {"\"a\\u0000b\"", std::nullopt},
      {R"({"a":[1,{"b":[]},{}],"c":{"d":"e"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = JSONSerialization::JSONObjectWithData(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.value.numberKind(), c.kind);
    auto written = JSONSerialization::dataWithJSONObject(parsed.value);
    ASSERT_TRUE(written.ok()) << written.error;
    auto again = JSONSerialization::JSONObjectWithData(written.text);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, parsed.value);
    // Kinds are compared as well as values: were 1.0 written as 1, it would come back as an
    // integer here.
    EXPECT_EQ(again.value.numberKind(), c.kind);
    EXPECT_EQ(again.value.stringValue(), parsed.value.stringValue());
  }
  auto utf8 = JSONSerialization::JSONObjectWithData("\"\\u65c5\\u884c \\ud83d\\ude00\"");
  // The last two escapes are a surrogate pair and must join into one character.
  EXPECT_EQ(utf8.value.stringValue(), "旅行 😀");
  // The count is in bytes and includes the zero byte, so the string must not end at it.
  EXPECT_EQ(JSONSerialization::JSONObjectWithData("\"a\\u0000b\"").value.count(), 3u);
  // Both the key and the value hold a lone low surrogate, so the lookup itself uses the
  // replacement character's three UTF-8 bytes. A lone high surrogate is an error instead, as the
  // malformed cases show.
  EXPECT_EQ(JSONSerialization::JSONObjectWithData(R"({"\udc00x":"\udfff"})").value["\xef\xbf\xbdx"].stringValue(),
            "\xef\xbf\xbd")
      << "lone surrogates read as U+FFFD";
  EXPECT_EQ(JSONSerialization::JSONObjectWithData("18446744073709551615").value.unsignedLongLongValue(),
            std::numeric_limits<std::uint64_t>::max());
}

// A number too small for a double once reached undefined behaviour inside the
// JSON reader; it reads as a signed zero. Integers past 64 bits read as doubles.
TEST(JSONSerializationTest, NumbersPastTheirRangeReadSafely) {
  auto tiny = JSONSerialization::JSONObjectWithData("[0.2233,-1e-324]");
  // The smallest double above zero is about 4.9e-324, and 1e-324 is less than half of that, so it
  // rounds to zero.
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(tiny.value[1].doubleValue(), 0.0);
  // Needed beside the comparison above, because -0.0 equals 0.0.
  EXPECT_TRUE(std::signbit(tiny.value[1].doubleValue()));
  // Too big for a double: a parse error, so no infinity reaches a writer.
  for (const char* text : {"1e400", "[10e308]", "{\"a\":-10e308}", "1.8e308", "[1,2e308]"}) {
    const auto parsed = JSONSerialization::JSONObjectWithData(text);
    EXPECT_FALSE(parsed.ok()) << text;
    EXPECT_NE(parsed.error.find("too big"), std::string::npos) << text << ": " << parsed.error;
  }
  // The largest finite double must still be read, so the limit lies just above it.
  EXPECT_TRUE(JSONSerialization::JSONObjectWithData("1.7976931348623157e308").ok());
  // This is 2 to the power 64, one more than the largest unsigned 64-bit integer.
  auto huge = JSONSerialization::JSONObjectWithData("18446744073709551616");
  EXPECT_EQ(huge.value.numberKind(), NumberKind::Double);
  EXPECT_DOUBLE_EQ(huge.value.doubleValue(), 18446744073709551616.0);
}

TEST(JSONSerializationTest, MalformedInputGivesAnError) {
  // Among these are a leading zero, a second value after the first, a byte that is not UTF-8, and
  // 600 nested arrays, which must hit the depth limit and not exhaust the stack.
  const std::string cases[] = {
      "",         "{",          "[1,]",           "{\"a\" 1}", "{'a':1}",   "nul",
      "01",       "[1] [2]",    "\"\\x\"",        "\"\xff\"",  "{\"a\":}",  "[\"unterminated",
      "NaN",      "\"\\ud83d\"", std::string(600, '['),
  };
  for (const auto& text : cases) {
    auto parsed = JSONSerialization::JSONObjectWithData(text);
    EXPECT_FALSE(parsed.ok()) << text.substr(0, 20);
    EXPECT_TRUE(parsed.value.isNull());
    EXPECT_NE(parsed.error.find("offset"), std::string::npos);
  }
  EXPECT_NE(JSONSerialization::JSONObjectWithData(std::string(600, '[')).error.find("too deep"), std::string::npos);
}

TEST(JSONSerializationTest, WritesCompactAndPrettyWithSortedKeys) {
  Value v(Value::Dictionary{{"b", Value::Array{1, true}}, {"a", "x"}, {"f", 0.5f}});
  EXPECT_EQ(JSONSerialization::dataWithJSONObject(v).text, R"({"a":"x","b":[1,true],"f":0.5})");
  EXPECT_EQ(JSONSerialization::dataWithJSONObject(v, JSONSerialization::Writing::PrettyPrinted).text,
            "{\n    \"a\": \"x\",\n    \"b\": [\n        1,\n        true\n    ],\n    \"f\": 0.5\n}");
  // A float is written with the digits it needs as a float; widened to a double first, it would
  // show as 0.10000000149011612.
  EXPECT_EQ(JSONSerialization::dataWithJSONObject(Value(0.1f)).text, "0.1");
  // The trailing .0 makes the number read back as a double, not an integer.
  EXPECT_EQ(JSONSerialization::dataWithJSONObject(Value(2.0f)).text, "2.0");
}

TEST(JSONSerializationTest, UnwritableValuesGiveAnError) {
  // Raw data, NaN and infinity have no JSON form, and the two strings are not UTF-8. The last two
  // cases hide the fault in a key and in an array element, so the writer must check nested content
  // too.
  const Value cases[] = {Value(foundation::Data{1}), Value(std::nan("")), Value("\xff"),
                         Value(Value::Dictionary{{"\xc0", 1}}),
                         Value(Value::Array{Value(std::numeric_limits<double>::infinity())})};
  for (const Value& v : cases) {
    auto written = JSONSerialization::dataWithJSONObject(v);
    EXPECT_FALSE(written.ok());
    // Holds even where the fault lies inside a container, so a caller never gets half a document.
    EXPECT_TRUE(written.text.empty());
  }
}
