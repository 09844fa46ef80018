/*
 * Feeds the guarded container operations bad arguments and checks that writes change nothing and
 * reads answer null. Each array case runs on a new three-element array and compares the whole
 * content afterwards, so a wrong position shows up as well as a wrong count. The last test makes
 * no Crash call: it pins what plain Value reads answer on a null, a number or a text.
 */
#include "Src/core/data/Crash.h"

#include <gtest/gtest.h>

#include <limits>

using foundation::Value;

namespace {

Value threeElements() { return Value(Value::Array{Value("a"), Value("b"), Value("c")}); }

TEST(CrashTest, SetObjectSkipsNullObjectAndMissingKey) {
  Value dict = Value::makeDictionary();
  dict.setObject("a", "name");
  Crash::setObjectSAFE(dict, Value(), "name");
  EXPECT_EQ(dict["name"].stringValue(), "a");
  // std::nullopt stands for the missing key. The count stays 1, so the value was not filed under
  // some default key either.
  Crash::setObjectSAFE(dict, Value("x"), std::nullopt);
  EXPECT_EQ(dict.count(), 1u);
  Crash::setObjectSAFE(dict, Value("b"), "name");
  EXPECT_EQ(dict["name"].stringValue(), "b");

  // A receiver of the wrong kind keeps its content; it is not turned into a dictionary.
  Value text("not a dictionary");
  Crash::setObjectSAFE(text, Value(1), "k");
  EXPECT_EQ(text.stringValue(), "not a dictionary");
}

TEST(CrashTest, ArrayOperationsRespectBounds) {
  struct Case {
    const char* what;
    void (*op)(Value&);
    std::vector<std::string> expected;
  };
  // The limits differ by one. With three elements, insert accepts index 3, which appends, while
  // remove and replace accept 2 at most.
  const Case cases[] = {
      {"append", [](Value& a) { Crash::addObjectSAFE(a, Value("d")); }, {"a", "b", "c", "d"}},
      {"append null", [](Value& a) { Crash::addObjectSAFE(a, Value()); }, {"a", "b", "c"}},
      {"insert at count appends", [](Value& a) { Crash::insertObjectSAFE(a, Value("d"), 3); }, {"a", "b", "c", "d"}},
      {"insert past count", [](Value& a) { Crash::insertObjectSAFE(a, Value("d"), 4); }, {"a", "b", "c"}},
      {"insert at front", [](Value& a) { Crash::insertObjectSAFE(a, Value("d"), 0); }, {"d", "a", "b", "c"}},
      {"insert null", [](Value& a) { Crash::insertObjectSAFE(a, Value(), 1); }, {"a", "b", "c"}},
      {"remove at count", [](Value& a) { Crash::removeObjectAtIndexSAFE(a, 3); }, {"a", "b", "c"}},
      {"remove last", [](Value& a) { Crash::removeObjectAtIndexSAFE(a, 2); }, {"a", "b"}},
      {"replace at count", [](Value& a) { Crash::replaceObjectAtIndexSAFE(a, 3, Value("d")); }, {"a", "b", "c"}},
      {"replace first", [](Value& a) { Crash::replaceObjectAtIndexSAFE(a, 0, Value("d")); }, {"d", "b", "c"}},
      {"replace with null", [](Value& a) { Crash::replaceObjectAtIndexSAFE(a, 0, Value()); }, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    Value array = threeElements();
    c.op(array);
    std::vector<std::string> got;
    for (const Value& v : array.arrayValue()) got.push_back(v.stringValue());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(CrashTest, ObjectAtIndexAnswersNullOutOfRangeOrWrongKind) {
  EXPECT_TRUE(Crash::objectAtIndexSAFE(Value::makeArray(), 0).isNull());
  // -1 becomes the largest std::size_t. A bound check written as index + 1 <= count would wrap to
  // 0 and let it through.
  auto signedNone = static_cast<std::size_t>(-1);
  EXPECT_TRUE(Crash::objectAtIndexSAFE(threeElements(), signedNone).isNull());
  EXPECT_EQ(Crash::objectAtIndexSAFE(threeElements(), 2).stringValue(), "c");
  Value dict = Value::makeDictionary();
  // The key "0" is present, so an index read that fell back to keys would find 1 here.
  dict.setObject(1, "0");
  EXPECT_TRUE(Crash::objectAtIndexSAFE(dict, 0).isNull());
}

TEST(CrashTest, WrongKindsAnswerEmptyResults) {
  // The reads the models and screens rely on when a reply holds the wrong kind.
  const Value null;
  const Value number(5);
  const Value text("abc");
  EXPECT_EQ(null.count(), 0u);
  EXPECT_EQ(null.intValue(), 0);
  EXPECT_FALSE(null.boolValue());
  EXPECT_TRUE(null["k"].isNull());
  EXPECT_TRUE(null[std::size_t{0}].isNull());
  EXPECT_TRUE(text["k"].isNull());
  EXPECT_TRUE(Value(Value::Array{Value(1)})["k"].isNull());
  // Counts loop passes: arrayValue() has to be iterable on all three kinds and yield no element.
  int visits = 0;
  for (const Value* v : {&null, &number, &text}) {
    for ([[maybe_unused]] const Value& element : v->arrayValue()) ++visits;
  }
  EXPECT_EQ(visits, 0);
}

}  // namespace
