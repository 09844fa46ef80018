/*
 * Checks how a Value stores numbers, converts between numbers and strings, answers reads of the
 * wrong type, and changes and compares containers. Unsuitable reads give zero, empty or null, and
 * integers out of range are clamped. The storage kind of a number is kept but plays no part in
 * equality, so it is tested on its own.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using foundation::NumberKind;
using foundation::Value;

TEST(ValueTest, NumbersKeepTheirStorageKind) {
  struct Case {
    Value value;
    NumberKind kind;
  };
  // The C++ type of the argument selects the kind, so a plain 7 is Int32; Value::number names the
  // kind explicitly.
  const Case cases[] = {
      {Value(true), NumberKind::Bool},
      {Value(std::int8_t{-3}), NumberKind::Int8},
      {Value(std::int16_t{300}), NumberKind::Int16},
      {Value(7), NumberKind::Int32},
      {Value(std::int64_t{1} << 40), NumberKind::Int64},
      {Value(std::uint8_t{200}), NumberKind::UInt8},
      {Value(std::uint16_t{60000}), NumberKind::UInt16},
      {Value(4000000000u), NumberKind::UInt32},
      {Value(std::numeric_limits<std::uint64_t>::max()), NumberKind::UInt64},
      {Value(1.5f), NumberKind::Float},
      {Value(2.25), NumberKind::Double},
      {Value::number(NumberKind::Int16, 70000), NumberKind::Int16},
  };
  for (const auto& c : cases) {
    // This must hold before numberKind() is dereferenced on the next line.
    ASSERT_TRUE(c.value.isNumber());
    EXPECT_EQ(*c.value.numberKind(), c.kind) << c.value.stringValue();
  }
  // 70000 is clamped to the Int16 maximum; wrapping would have given 4464.
  EXPECT_EQ(Value::number(NumberKind::Int16, 70000).intValue(), 32767);
  EXPECT_EQ(Value(std::numeric_limits<std::uint64_t>::max()).unsignedLongLongValue(),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(ValueTest, ReadsOfTheWrongKindAreTolerant) {
  const Value values[] = {Value(), Value(Value::Array{1, 2}), Value(foundation::Data{1, 2}),
                          Value::makeDictionary()};
  for (const Value& v : values) {
    EXPECT_EQ(v.intValue(), 0);
    EXPECT_EQ(v.longLongValue(), 0);
    EXPECT_EQ(v.doubleValue(), 0.0);
    EXPECT_FALSE(v.boolValue());
    EXPECT_EQ(v.stringValue(), "");
    EXPECT_TRUE(v["key"].isNull());
    // A missing key gives a null value that can itself be indexed, so a chain of lookups needs no
    // checks in between.
    EXPECT_TRUE(v.objectForKey("x")["deeper"][3].isNull());
  }
  Value array(Value::Array{1, "two"});
  EXPECT_TRUE(array[2].isNull());
  // A bounds check written as index + 1 <= size would wrap to 0 here and accept the index.
  EXPECT_TRUE(array[std::numeric_limits<std::size_t>::max()].isNull());
  EXPECT_TRUE(array.dictionaryValue().empty());
  EXPECT_TRUE(Value("text").arrayValue().empty());
}

TEST(ValueTest, StringsAndNumbersReadEachOther) {
  struct Case {
    Value value;
    std::int64_t asInteger;
    double asDouble;
    bool asBool;
    std::string asString;
  };
  // Strings are read by their leading number, after spaces and up to the first character that does
  // not fit: "  -42abc" is -42, and "3.75" is 3 as an integer. "YES" is true although its number
  // is 0. Values beyond 64 bits clamp, and NaN reads as integer 0 but as true.
  const Case cases[] = {
      {Value("7"), 7, 7.0, true, "7"},
      {Value("  -42abc"), -42, -42.0, true, "  -42abc"},
      {Value("3.75"), 3, 3.75, true, "3.75"},
      {Value("abc"), 0, 0.0, false, "abc"},
      {Value("YES"), 0, 0.0, true, "YES"},
      {Value("0"), 0, 0.0, false, "0"},
      {Value("99999999999999999999"), std::numeric_limits<std::int64_t>::max(), 1e20, true, "99999999999999999999"},
      {Value(true), 1, 1.0, true, "1"},
      {Value(-12), -12, -12.0, true, "-12"},
      {Value(0.1), 0, 0.1, true, "0.1"},
      {Value(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true, "1e+300"},
      {Value(std::nan("")), 0, std::nan(""), true, "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asString);
    EXPECT_EQ(c.value.longLongValue(), c.asInteger);
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(c.value.doubleValue()));
    } else {
      EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.asDouble);
    }
    EXPECT_EQ(c.value.boolValue(), c.asBool);
    EXPECT_EQ(c.value.stringValue(), c.asString);
  }
  // Both values fit in 64 bits but exceed 2147483647, so intValue() clamps them to that.
  EXPECT_EQ(Value("99999999999").intValue(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Value(1e12).intValue(), std::numeric_limits<std::int32_t>::max());
}

TEST(ValueTest, ContainersMutateAndCompareDeeply) {
  // A null value turns into a dictionary at the first setObject(); the string further down refuses
  // the call and keeps its text.
  Value dict;
  EXPECT_TRUE(dict.setObject(1, "a"));
  EXPECT_TRUE(dict.setObject(Value::Array{"x", 2.5}, "list"));
  EXPECT_TRUE(dict.isDictionary());
  EXPECT_EQ(dict.count(), 2u);
  EXPECT_EQ(dict["list"][0].stringValue(), "x");
  EXPECT_TRUE(dict.removeObjectForKey("a"));
  // The result tells whether the key was present, so a second removal gives false.
  EXPECT_FALSE(dict.removeObjectForKey("a"));
  EXPECT_FALSE(dict.addObject(3)) << "a dictionary is not an array";

  Value text("s");
  EXPECT_FALSE(text.setObject(1, "k"));
  EXPECT_EQ(text.stringValue(), "s");

  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_EQ(Value(1), Value(true));
  EXPECT_EQ(Value(std::uint64_t{5}), Value(std::int8_t{5}));
  // Converted to unsigned 64 bits, -1 would equal this maximum, so the comparison has to respect
  // the sign.
  EXPECT_FALSE(Value(-1) == Value(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_FALSE(Value("1") == Value(1));
  // Equality across number kinds also holds for elements nested in containers.
  EXPECT_EQ(Value(Value::Dictionary{{"k", Value::Array{1, 2}}}),
            Value(Value::Dictionary{{"k", Value::Array{1.0, 2.0}}}));
}
