// A stranger's field in an isolate of its own (FieldIsolate.h): whatever
// the field holds, the text around it keeps the levels of its paragraph's
// direction, and the field's letters keep the order they have alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/FieldIsolate.h"
#include "tests/platform/uikit/DirectionControls.h"

namespace uikit {
namespace {

using uikittest::kControls;
using uikittest::kFSI;
using uikittest::kPDI;
using uikittest::kRLI;
using uikittest::kRLO;
using uikittest::utf8;

// Letters of both directions, a digit, a space and a paragraph separator.
constexpr char32_t kPieces[] = {U'a', U'b', U'א', U'ا', U'1', U' ', U'\n'};
// A marker the fields never hold, for the text around them.
constexpr char32_t kLeftWord = U'L';
constexpr char32_t kRightWord = U'ש';

bool isLetter(char32_t c) { return c == U'a' || c == U'b' || c == U'א' || c == U'ا'; }

std::vector<char32_t> pointsOf(const std::string& text) { return foundation::UTF8::codePoints(text); }

// A line as the app composes one: its own word, the field, its own word.
std::vector<char32_t> composed(char32_t word, const std::vector<char32_t>& field) {
  return pointsOf(utf8({word}) + isolatedField(utf8(field)) + utf8({U':', word}));
}

// The fields' letters in the order a line shows them, left to right (the
// app's words are no such letters).
std::vector<char32_t> shownLetters(const std::vector<char32_t>& line) {
  const std::vector<std::size_t> order = bidiVisualOrder(bidiParagraph(line, BidiDirection::Natural).levels);
  std::vector<char32_t> letters;
  for (const std::size_t i : order) {
    if (isLetter(line[i])) letters.push_back(line[i]);
  }
  return letters;
}

std::vector<char32_t> randomField(std::mt19937& random, std::size_t length, bool paragraphs) {
  std::vector<char32_t> field(length);
  for (char32_t& c : field) {
    c = random() % 2 != 0 ? kControls[random() % std::size(kControls)] : kPieces[random() % std::size(kPieces)];
    if (c == U'\n' && !paragraphs) c = U' ';
  }
  return field;
}

TEST(FieldIsolateTest, EachFieldBecomesOneIsolateThatEndsWhereTheFieldEnds) {
  const std::string open = utf8({kFSI});
  const std::string close = utf8({kPDI});
  const struct {
    const char* name;
    std::string field;
    std::string isolated;
  } cases[] = {
      {"nothing", "", ""},
      {"a name", "amy", open + "amy" + close},
      {"an override left open", utf8({kRLO}) + "Mia abc", open + utf8({kRLO}) + "Mia abc" + close},
      {"an isolate closer with nothing open", close + "Mia" + close, open + "Mia" + close},
      {"an isolate left open", utf8({kRLI}) + "abc", open + utf8({kRLI}) + "abc" + close + close},
      {"an isolate closed, then a closer too many", utf8({kRLI}) + "a" + close + close,
       open + utf8({kRLI}) + "a" + close + close},
      {"two paragraphs", "a\n" + utf8({kRLI}) + "b",
       open + "a" + close + "\n" + open + utf8({kRLI}) + "b" + close + close},
      {"a paragraph separator alone", "\xE2\x80\xA9", "\xE2\x80\xA9"},
      {"an isolated name", open + "amy" + close, open + "amy" + close},
      {"an isolated name left open", open + "amy", open + "amy" + close},
      {"two isolated names", open + "a" + close + open + "b" + close,
       open + open + "a" + close + open + "b" + close + close},
      {"an isolate that ends before the name does", open + "a" + close + "b", open + open + "a" + close + "b" + close},
      {"a byte that is no text", "a\xFF", open + "a\xEF\xBF\xBD" + close},
  };
  for (const auto& c : cases) EXPECT_EQ(isolatedField(c.field), c.isolated) << c.name;
}

// Random fields of controls, letters of both directions, digits, spaces
// and paragraph separators, up to 500 characters, between the app's words
// of either direction: each word takes its paragraph's level, the level of
// a line the field never touched.
TEST(FieldIsolateTest, NothingAFieldHoldsReachesTheTextAroundIt) {
  constexpr int kFields = 300;
  constexpr std::size_t kLongest = 500;
  std::mt19937 random(88);
  for (int f = 0; f < kFields; ++f) {
    SCOPED_TRACE(f);
    const std::vector<char32_t> field = randomField(random, random() % kLongest, true);
    for (const char32_t word : {kLeftWord, kRightWord}) {
      const std::vector<char32_t> line = composed(word, field);
      const BidiParagraph paragraph = bidiParagraph(line, BidiDirection::Natural);
      const uint8_t level = word == kRightWord ? 1 : 0;
      EXPECT_EQ(paragraph.rightToLeft, word == kRightWord);
      EXPECT_EQ(paragraph.levels.front(), level);
      EXPECT_EQ(paragraph.levels[line.size() - 2], level);  // the colon
      EXPECT_EQ(paragraph.levels.back(), level);
    }
  }
}

// Within its isolate a field (of one paragraph, nested no deeper than the
// algorithm opens) shows its letters in the order it shows them as a
// paragraph alone, whichever direction the line around it runs, and
// isolated twice as once.
TEST(FieldIsolateTest, AFieldShowsItsLettersAsItShowsThemAlone) {
  constexpr int kFields = 600;
  constexpr std::size_t kLongest = 40;
  std::mt19937 random(2068);
  for (int f = 0; f < kFields; ++f) {
    SCOPED_TRACE(f);
    const std::vector<char32_t> field = randomField(random, random() % kLongest, false);
    const std::vector<char32_t> letters = shownLetters(field);
    for (const char32_t word : {kLeftWord, kRightWord}) {
      EXPECT_EQ(shownLetters(composed(word, field)), letters);
      EXPECT_EQ(shownLetters(composed(word, pointsOf(isolatedField(utf8(field))))), letters);
    }
  }
}

TEST(FieldIsolateTest, ATextIsReadWithoutItsIsolates) {
  EXPECT_EQ(withoutIsolates(isolatedField("amy") + ":" + isolatedField("\n") + isolatedField("你好")), "amy:\n你好");
  EXPECT_EQ(withoutIsolates(utf8({kRLO}) + "abc"), utf8({kRLO}) + "abc");
}

}  // namespace
}  // namespace uikit
