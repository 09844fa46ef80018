/*
 * Checks what the JSON reader accepts and how it stores numbers, including the limits at which a
 * number or a nesting depth becomes an error. Failure is reported by the return value. NaN and
 * infinity are admitted only when the caller asks for that literal set.
 */
#include "engine/runtime/VQJsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velquo {
namespace {

// Numbers past the top of the double range are parse errors under both
// literal sets; nothing non-finite reaches the document.
TEST(VQJsonReaderTest, NumberBeyondTheDoubleRangeIsAParseError) {
  for (const char* text : {"10e308", "1e400", "[-10e308]", "{\"a\":1e400}", "[1,{\"b\":[2e308]}]"}) {
    for (const auto literals : {VQJsonLiterals::kStandard, VQJsonLiterals::kNanAndInf}) {
      SCOPED_TRACE(text);
      rapidjson::Document doc;
      // Gives the document a value first, so that finding null afterwards shows the failed parse
      // cleared it.
      doc.SetObject();
      EXPECT_FALSE(parseJson(doc, text, literals));
      EXPECT_TRUE(doc.IsNull());
    }
  }
}

TEST(VQJsonReaderTest, NumbersKeepTheirKindAndPrecision) {
  rapidjson::Document doc;
  // The values sit at type limits: 4294967296 is 2^32 and needs 64 bits, and 18446744073709551615
  // is 2^64 - 1, the largest unsigned one. The 30-digit integer fits no integer type and becomes a
  // double.
  ASSERT_TRUE(parseJson(doc, "[7,-3,4294967296,18446744073709551615,2.5,1e-400,1.7976931348623157e308,"
                             "123456789012345678901234567890]"));
  EXPECT_TRUE(doc[0].IsInt());
  EXPECT_EQ(doc[1].GetInt(), -3);
  EXPECT_TRUE(doc[2].IsInt64());
  EXPECT_FALSE(doc[2].IsInt());
  EXPECT_EQ(doc[3].GetUint64(), 18446744073709551615u);
  EXPECT_EQ(doc[4].GetDouble(), 2.5);
  EXPECT_EQ(doc[5].GetDouble(), 0.0) << "too small for a double: zero";
  EXPECT_EQ(doc[6].GetDouble(), 1.7976931348623157e308);
  EXPECT_DOUBLE_EQ(doc[7].GetDouble(), 1.2345678901234568e29);
}

TEST(VQJsonReaderTest, NanAndInfinityOnlyWhereAsked) {
  rapidjson::Document doc;
  EXPECT_FALSE(parseJson(doc, "[NaN]"));
  EXPECT_FALSE(parseJson(doc, "[Infinity]"));
  ASSERT_TRUE(parseJson(doc, "[NaN,Infinity,-Infinity]", VQJsonLiterals::kNanAndInf));
  EXPECT_TRUE(std::isnan(doc[0].GetDouble()));
  EXPECT_EQ(doc[1].GetDouble(), INFINITY);
  EXPECT_EQ(doc[2].GetDouble(), -INFINITY);
}

TEST(VQJsonReaderTest, MalformedAndDeepInputIsAnErrorNotACrash) {
  rapidjson::Document doc;
  // The 200000 open brackets would exhaust the call stack of a parser that recurses once per
  // level.
  for (const std::string& text : {std::string(""), std::string("{"), std::string("[1,]"),
                                 std::string("{\"a\":}"), std::string(200000, '[')}) {
    EXPECT_FALSE(parseJson(doc, text)) << text.substr(0, 10);
  }
  // The same document must be usable again after a series of failed parses.
  ASSERT_TRUE(parseJson(doc, "{\"a\":[true,null,\"x\"]}"));
  EXPECT_EQ(doc["a"][2].GetString(), std::string("x"));
}

}  // namespace
}  // namespace velquo
