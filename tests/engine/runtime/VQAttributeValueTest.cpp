/*
 * Checks a value type that keeps a type code, a text form and a separate string list, and that
 * converts between C++ kinds, JSON and SQLite parameters. Two helpers carry most of the checks:
 * one writes a value as JSON and parses it back, the other binds it in an in-memory database and
 * reads back its storage class and content. Expected results are compared exactly, so lost digits,
 * narrowed integers and text cut at a NUL show up.
 */
#include "engine/runtime/VQAttributeValue.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <limits>
#include <memory>

namespace velquo {
namespace {

// The check inside makes each test that uses this helper also require that writeJson reports
// success.
std::string toJson(const VQAttributeValue& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  EXPECT_TRUE(value.writeJson(&writer));
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Parses the written JSON back (wrapped in an array, as RapidJSON wants a
// whole document).
rapidjson::Document parsedBack(const VQAttributeValue& value) {
  // RapidJSON's default number parsing may be off in the last digits; full precision is needed for
  // the exact comparison of doubles.
  rapidjson::Document document;
  std::string json = "[" + toJson(value) + "]";
  document.Parse<rapidjson::kParseFullPrecisionFlag>(json.data(), json.size());
  EXPECT_FALSE(document.HasParseError()) << json;
  return document;
}

// An in-memory database that binds one value and reads back typeof() and
// the stored value as text.
class BoundValue {
 public:
  // One bind fills all three columns, since each refers to ?1. If the bind is refused, the
  // statement is not stepped and the result fields keep their defaults, so a test can look at
  // bound_ alone.
  explicit BoundValue(const VQAttributeValue& value) {
    sqlite3_open(":memory:", &db_);
    sqlite3_prepare_v2(db_, "SELECT typeof(?1), quote(?1), ?1", -1, &statement_, nullptr);
    bound_ = value.bindToStatement(statement_, 1);
    if (bound_ && sqlite3_step(statement_) == SQLITE_ROW) {
      type_ = reinterpret_cast<const char*>(sqlite3_column_text(statement_, 0));
      quoted_ = reinterpret_cast<const char*>(sqlite3_column_text(statement_, 1));
      // Byte count and blob pointer together keep what follows an embedded NUL, which a C string
      // would lose.
      int bytes = sqlite3_column_bytes(statement_, 2);
      auto* raw = static_cast<const char*>(sqlite3_column_blob(statement_, 2));
      // SQLite returns a null pointer for NULL and for zero-length content; raw_ then stays empty.
      if (raw) raw_.assign(raw, bytes);
      int64_ = sqlite3_column_int64(statement_, 2);
      double_ = sqlite3_column_double(statement_, 2);
    }
  }
  ~BoundValue() {
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(statement_);
    sqlite3_close(db_);
  }
  bool bound_ = false;
  std::string type_, quoted_, raw_;
  int64_t int64_ = 0;
  double double_ = 0;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

// The argument's C++ type picks the code. 4000000000u lies above the signed 32-bit range yet keeps
// its digits under code 6, and 0.1f gives "0.1", not the longer digits of the float widened to
// double.
TEST(VQAttributeValueTest, ConstructorsSetTextAndCode) {
  struct Case {
    VQAttributeValue value;
    int32_t type;
    std::string text;
  } cases[] = {
      {VQAttributeValue(true), 0, "1"},
      {VQAttributeValue(-12), 5, "-12"},
      {VQAttributeValue(4000000000u), 6, "4000000000"},
      {VQAttributeValue(int64_t{-9000000000}), 7, "-9000000000"},
      {VQAttributeValue(0.1f), 9, "0.1"},
      {VQAttributeValue(0.5), 10, "0.5"},
      {VQAttributeValue(std::string("a\0b", 3)), 11, std::string("a\0b", 3)},
      {VQAttributeValue("plain"), 11, "plain"},
      {VQAttributeValue(VQJsonString("{\"k\":1}")), 13, "{\"k\":1}"},
      {VQAttributeValue(), 14, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.type(), c.type) << c.text;
    EXPECT_EQ(c.value.stringValue(), c.text);
    EXPECT_TRUE(c.value.list().empty());
  }
}

// Regression: doubles used to be kept with six significant digits, so
// 3.14159265 came back as 3.14159 and 1234567.0 as 1234570.
TEST(VQAttributeValueTest, DoublesKeepFullPrecision) {
  // The last number is 0.30000000000000004 and needs 17 significant digits, so any shorter text
  // form would fail the exact comparisons below.
  for (double number : {3.14159265, 1234567.0, 1e-300, -2.5e17, 0.1 + 0.2}) {
    VQAttributeValue value(number);
    EXPECT_EQ(value.doubleValue(), number);
    EXPECT_EQ(parsedBack(value)[0].GetDouble(), number);
    BoundValue bound(value);
    EXPECT_EQ(bound.type_, "real");
    EXPECT_EQ(bound.double_, number);
  }
  EXPECT_EQ(VQAttributeValue(0.1f).floatValue(), 0.1f);
}

// Numbers are read from the start of the text up to the first character that does not fit. "1e3"
// is therefore 1 as an int but 1000 as a double, and "0x10" stops after the 0. Too large an int is
// clamped to the maximum, while "-1" read as unsigned wraps round to the maximum.
TEST(VQAttributeValueTest, GettersReadTheTextAsAskedKind) {
  EXPECT_FALSE(VQAttributeValue("yes").boolValue());
  EXPECT_TRUE(VQAttributeValue("2").boolValue());
  EXPECT_EQ(VQAttributeValue("12ab").intValue(), 12);
  EXPECT_EQ(VQAttributeValue("").intValue(), 0);
  EXPECT_EQ(VQAttributeValue("  7").int64Value(), 7);
  EXPECT_EQ(VQAttributeValue("99999999999").intValue(), std::numeric_limits<int>::max());
  EXPECT_EQ(VQAttributeValue("+5").intValue(), 5);
  EXPECT_EQ(VQAttributeValue("0x10").intValue(), 0);
  EXPECT_EQ(VQAttributeValue("1e3").intValue(), 1);
  EXPECT_EQ(VQAttributeValue("1e3").doubleValue(), 1000.0);
  EXPECT_EQ(VQAttributeValue("-1").uintValue(), std::numeric_limits<unsigned int>::max());
  // A number read from text is always finite.
  for (const char* notFinite : {"inf", "-inf", "nan", "infinity"}) {
    EXPECT_EQ(VQAttributeValue(notFinite).doubleValue(), 0.0) << notFinite;
    EXPECT_EQ(VQAttributeValue(notFinite).floatValue(), 0.0f) << notFinite;
  }
  // A finite text beyond the double range is clamped to the largest double and does not become
  // infinity.
  EXPECT_EQ(VQAttributeValue("1e400").doubleValue(), std::numeric_limits<double>::max());
  EXPECT_EQ(VQAttributeValue(VQJsonString("[1]")).jsonStringValue().value(), "[1]");
}

TEST(VQAttributeValueTest, SettersChangeCodeAndTextButKeepTheList) {
  // The list is held apart from code and text: after setValue(42) the value is an int with text
  // "42" and still carries {"a"}.
  auto value = VQAttributeValue::fromStringList({"a"});
  value.setValue(42);
  EXPECT_TRUE(value.isInt());
  EXPECT_EQ(value.stringValue(), "42");
  EXPECT_EQ(value.list(), std::vector<std::string>{"a"});
  // C++ prefers converting a pointer to bool over building a std::string, so a C text needs an
  // overload of its own to land here as text.
  value.setValue("text");  // a C text is text, never a bool
  EXPECT_TRUE(value.isString());
  value.setValue(false);
  EXPECT_TRUE(value.isBool());
  value.setValue(2.5);
  EXPECT_TRUE(value.isDouble());
  value.setValue(1.5f);
  EXPECT_TRUE(value.isFloat());
  value.setValue(7u);
  EXPECT_TRUE(value.isUInt());
  value.setValue(int64_t{8});
  EXPECT_TRUE(value.isInt64());
  value.setValue(VQJsonString("{}"));
  EXPECT_TRUE(value.isJsonString());
}

TEST(VQAttributeValueTest, JsonOutputParsesBack) {
  EXPECT_EQ(toJson(VQAttributeValue(true)), "true");
  EXPECT_EQ(toJson(VQAttributeValue(-5)), "-5");
  EXPECT_EQ(toJson(VQAttributeValue(4000000000u)), "4000000000");
  EXPECT_EQ(toJson(VQAttributeValue(int64_t{-9000000000})), "-9000000000");
  // The largest 64-bit unsigned number; passing through a signed type would print it as -1.
  EXPECT_EQ(toJson(VQAttributeValue::fromUInt64(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(toJson(VQAttributeValue()), "null");
  EXPECT_EQ(toJson(VQAttributeValue::fromStringList({"x", "y"})), "[\"x\",\"y\"]");
  // Infinity has no JSON form; as text it reads back as 0.
  EXPECT_EQ(toJson(VQAttributeValue(std::numeric_limits<double>::infinity())), "0.0");

  // JSON text is written as one escaped string, not embedded.
  auto json = parsedBack(VQAttributeValue(VQJsonString("{\"k\":\"v\"}")));
  ASSERT_TRUE(json[0].IsString());
  EXPECT_STREQ(json[0].GetString(), "{\"k\":\"v\"}");

  // Both the NUL and the quote must be escaped on writing. The parsed length is used because
  // GetString() read as a C string would end at the NUL.
  auto text = parsedBack(VQAttributeValue(std::string("a\0b\"", 4)));
  EXPECT_EQ(std::string(text[0].GetString(), text[0].GetStringLength()), std::string("a\0b\"", 4));

}

TEST(VQAttributeValueTest, WriteJsonRefusesMissingWriter) {
  VQAttributeValue value(1);
  // The writer type is spelled out because it cannot be deduced from nullptr.
  EXPECT_FALSE(value.writeJson<rapidjson::Writer<rapidjson::StringBuffer>>(nullptr));
}

// Checks the storage class and the SQL literal of each bound value. The doubled apostrophe in
// 'it''s' comes from quote(), not from the stored text.
TEST(VQAttributeValueTest, SqliteBindingByKind) {
  struct Case {
    VQAttributeValue value;
    const char* type;
    const char* quoted;
  } cases[] = {
      {VQAttributeValue(true), "integer", "1"},
      {VQAttributeValue(-5), "integer", "-5"},
      // Regression: bound as a 32-bit int this became 2147483647.
      {VQAttributeValue(4000000000u), "integer", "4000000000"},
      {VQAttributeValue(int64_t{-9000000000}), "integer", "-9000000000"},
      {VQAttributeValue(0.5), "real", "0.5"},
      {VQAttributeValue("it's"), "text", "'it''s'"},
      {VQAttributeValue(VQJsonString("{}")), "text", "'{}'"},
      {VQAttributeValue(), "null", "NULL"},
  };
  for (const auto& c : cases) {
    BoundValue bound(c.value);
    EXPECT_TRUE(bound.bound_) << c.quoted;
    EXPECT_EQ(bound.type_, c.type) << c.quoted;
    EXPECT_EQ(bound.quoted_, c.quoted);
  }
  // Three bytes must come back, so the bind has to pass the length and not rely on a terminator.
  BoundValue withNul(VQAttributeValue(std::string("a\0b", 3)));
  EXPECT_EQ(withNul.raw_, std::string("a\0b", 3));

  // A list has no single column form, so binding it is refused, as is binding to a null statement.
  EXPECT_FALSE(BoundValue(VQAttributeValue::fromStringList({"x"})).bound_);
  EXPECT_FALSE(VQAttributeValue(1).bindToStatement(nullptr, 1));
}

TEST(VQAttributeValueTest, BindingOutOfRangeReportsFailure) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_prepare_v2(db, "SELECT ?1", -1, &statement, nullptr);
  // The statement has one parameter, so SQLite rejects index 5 and that error must come back as
  // false.
  EXPECT_FALSE(VQAttributeValue(1).bindToStatement(statement, 5));
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

}  // namespace
}  // namespace velquo
