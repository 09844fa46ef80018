// Odd text travels whole on one console line and is as odd as it says.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/foundation/Unicode.h"
#include "tools/demo/monkey/OddText.h"

namespace {

using monkey::OddText;

// Draws enough for every kind to come up many times.
constexpr int kDraws = 600;

// The fixed seed gives the same draws on each run, so a failure recurs and the draw printed with
// it is enough to make that text again.
std::vector<std::uint32_t> someDraws() {
  std::mt19937 engine(7);
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < kDraws; ++i) draws.push_back(static_cast<std::uint32_t>(engine()));
  return draws;
}

TEST(OddTextTest, EveryTextIsValidUTF8OnOneLineAndTheSameForTheSameDraw) {
  for (const std::uint32_t draw : someDraws()) {
    const std::string text = OddText::make(draw);
    ASSERT_FALSE(text.empty()) << draw;
    EXPECT_TRUE(foundation::UTF8::isValid(text)) << draw;
    // The length 3 keeps the final NUL in the set; built from the bare literal, the string would
    // stop before it.
    EXPECT_EQ(text.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << draw;
    EXPECT_EQ(text, OddText::make(draw));
  }
}

TEST(OddTextTest, EveryKindComesUpAndLongTextsHoldTwoThousandCharacters) {
  std::set<OddText::Kind> kinds;
  for (const std::uint32_t draw : someDraws()) {
    kinds.insert(OddText::kindOf(draw));
    if (OddText::kindOf(draw) == OddText::Kind::Long) {
      EXPECT_EQ(foundation::UTF16::length(OddText::make(draw)), OddText::kLongTextCharacters) << draw;
    }
  }
  // Count equals the number of kinds only while it stays last and the others run from 0 without
  // gaps.
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(OddText::Kind::Count));
}

TEST(OddTextTest, MarksHeapOnLettersAndRightToLeftTextHasItsScripts) {
  bool heaped = false;
  bool rightToLeft = false;
  for (const std::uint32_t draw : someDraws()) {
    const std::u16string text = foundation::UTF16::fromUTF8(OddText::make(draw));
    std::size_t marksInARow = 0;
    for (const char16_t unit : text) {
      // Any unit outside the combining marks block restarts the run: a letter with three marks
      // counts 0, 1, 2, 3 and sets heaped.
      marksInARow = unit >= 0x0300 && unit <= 0x036F ? marksInARow + 1 : 0;
      heaped = heaped || (OddText::kindOf(draw) == OddText::Kind::Combining && marksInARow >= 3);
      // The range spans the Hebrew and Arabic blocks; one unit from either is enough.
      rightToLeft =
          rightToLeft || (OddText::kindOf(draw) == OddText::Kind::RightToLeft && unit >= 0x0590 && unit <= 0x06FF);
    }
  }
  EXPECT_TRUE(heaped);
  EXPECT_TRUE(rightToLeft);
}

}  // namespace
