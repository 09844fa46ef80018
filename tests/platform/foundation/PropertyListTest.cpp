/*
 * Checks that a tree of values written to bytes reads back equal, and that damaged bytes yield an
 * error result. Both tests start from the tree built by sample(): one compares it with its decoded
 * copy, the other cuts or extends its encoding and then tries forged headers.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <limits>

using foundation::Data;
using foundation::NumberKind;
using foundation::PropertyListSerialization;
using foundation::Value;

namespace {

Value sample() {
  Value v = Value::makeDictionary();
  v.setObject(Value(std::int8_t{-5}), "i8");
  v.setObject(Value(std::numeric_limits<std::uint64_t>::max()), "u64");
  v.setObject(Value(0.1f), "float");
  v.setObject(Value(true), "bool");
  v.setObject(Value(Data{0, 1, 255}), "data");
  v.setObject(Value(Value::Array{Value(), "文字", Value::makeDictionary()}), "list");
  return v;
}

}  // namespace

TEST(PropertyListTest, RoundTripKeepsEveryKind) {
  Value v = sample();
  auto back = PropertyListSerialization::propertyListWithData(PropertyListSerialization::dataFromPropertyList(v));
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.value, v);
  for (const auto& [key, item] : v.dictionaryValue()) {
    // Numbers compare equal across storage kinds, so the equality above would miss an Int8 read
    // back as an Int32.
    EXPECT_EQ(back.value[key].numberKind(), item.numberKind()) << key;
  }
  EXPECT_EQ(back.value["float"].floatValue(), 0.1f);
}

TEST(PropertyListTest, TruncatedOrForgedBytesGiveAnError) {
  Data bytes = PropertyListSerialization::dataFromPropertyList(sample());
  // Each proper prefix must fail, including the empty one; the full length is left out because it
  // decodes.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Data cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData(cut).ok()) << n;
  }
  Data trailing = bytes;
  trailing.push_back(0);
  EXPECT_FALSE(PropertyListSerialization::propertyListWithData(trailing).ok());
  // An array claiming four billion elements in a few bytes.
  Data huge = {'T', 'L', 'P', 'L', 1, 'A', 0xff, 0xff, 0xff, 0xff, 'N'};
  EXPECT_FALSE(PropertyListSerialization::propertyListWithData(huge).ok());
  Data deep = {'T', 'L', 'P', 'L', 1};
  // Each group is an array tag with a four-byte count, so every group becomes the element of the
  // one before.
  for (int i = 0; i < 1000; ++i) deep.insert(deep.end(), {'A', 1, 0, 0, 0});
  deep.push_back('N');
  EXPECT_EQ(PropertyListSerialization::propertyListWithData(deep).error, "nesting too deep");
}
