/*
 * Measures text of known content in the system font and compares line counts, ranges, sizes and
 * positions with fixed numbers. A value table drives the plain measuring cases, and separate tests
 * cover wrapping, punctuation, paragraph style, hit testing and frame lines. The last test goes
 * through a label, whose plain text, attributed text and fitting size have to agree. Widths and
 * heights are compared within a small tolerance, ranges and indices exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UILabel.h"

namespace uikit {
namespace {

constexpr double kTolerance = 0.001;
// Expected heights are multiples of this value, so three lines make 54.9609. A change of font
// metrics shows up here first.
constexpr double kLine14 = 18.3203;  // one line of the 14-point font

TextAttributes systemFont14() {
  TextAttributes attributes;
  attributes.font = UIFont::systemFontOfSize(14);
  return attributes;
}

struct Measured {
  const char* text;
  double width;   // container width
  double expectedWidth;
  double expectedHeight;
  size_t lines;
};

class TextMeasureTest : public testing::TestWithParam<Measured> {};

TEST_P(TextMeasureTest, BoundingRectAndLines) {
  const Measured& m = GetParam();
  const NSAttributedString text(m.text, systemFont14());
  // The box height of 40 does not clip the result: the four-line case expects 73.2812.
  const CGRect rect = TextLayout::boundingRect(text, {m.width, 40}, NSStringDrawingUsesLineFragmentOrigin);
  EXPECT_NEAR(rect.size.width, m.expectedWidth, kTolerance);
  EXPECT_NEAR(rect.size.height, m.expectedHeight, kTolerance);
  EXPECT_EQ(TextLayout(text, m.width).lines().size(), m.lines);
}

// Han characters are 14 wide here, so a width of 100 holds seven (98) and an eighth would need
// 112; the text of 21 characters therefore takes three lines. An empty string has no line and no
// height, while a trailing newline opens a second, empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextMeasureTest,
    testing::Values(Measured{"Hello", 100, 35.4854, kLine14, 1},
                    Measured{"你好世界", 100, 56, kLine14, 1},                  // CJK: one em each
                    Measured{"😀", 100, 17.4679, kLine14, 1},  // a surrogate pair, from the emoji face
                    Measured{"a😀b", 100, 34.9337, kLine14, 1},
                    Measured{"Line one\nLine two", 100, 59.6777, 2 * kLine14, 2},
                    Measured{"Tail\n", 100, 24.9102, 2 * kLine14, 2},           // a final break adds a line
                    Measured{"The quick brown fox jumps over the lazy dog", 100, 86.3174, 4 * kLine14, 4},
                    Measured{"中文很长的一段文字需要被折行显示出来才可以", 100, 98, 3 * kLine14, 3},
                    Measured{"", 100, 0, 0, 0}));

TEST(TextLayoutTest, WrapsAtSpacesLettingThemHangAndBreaksLongWordsByCharacter) {
  const NSAttributedString text("The quick brown", systemFont14());
  const TextLayout words(text, 100);
  ASSERT_EQ(words.lines().size(), 2u);
  EXPECT_EQ(words.lines()[0].range, (NSRange{0, 10}));  // "The quick " with its hanging space
  EXPECT_LT(words.lines()[0].width, 100);

  const NSAttributedString longWord("Supercalifragilistic", systemFont14());
  const TextLayout chars(longWord, 50);
  // The word has no space to break at, so keeping within 50 takes breaks between letters.
  for (const TextLine& line : chars.lines()) EXPECT_LE(line.width, 50 + kTolerance);
}

// Lines break where the Unicode line-breaking rules allow: closing
// punctuation ("。", "，", "）") never starts a line and opening punctuation
// never ends one, in CJK text that otherwise breaks between any two
// characters (each one em wide here).
TEST(TextLayoutTest, PunctuationStaysWithTheCharactersItClosesOrOpens) {
  struct Case {
    const char* text;
    double width;
    std::vector<std::string> lines;
  };
  // In the first case five characters would fit, but the break would then fall before "。", so "规"
  // moves down with it. In the third, "看（注" fits in three ems, yet neither "）" may start a line
  // nor "（" end one, which leaves the break after "看".
  const Case cases[] = {
      {"和法律法规。", 14 * 5, {"和法律法", "规。"}},
      {"你好，世界", 14 * 2, {"你", "好，", "世界"}},
      {"看（注）", 14 * 3, {"看", "（注）"}},
      {"The quick brown", 100, {"The quick ", "brown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NSAttributedString text(c.text, systemFont14());
    const TextLayout layout(text, c.width);
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines()) {
      // Line ranges count UTF-16 units, so the slice is taken from the UTF-16 text and converted
      // afterwards; UTF-8 offsets would cut at other places.
      lines.push_back(foundation::UTF16::toUTF8(std::u16string_view(text.utf16()).substr(line.range.location, line.range.length)));
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TextLayoutTest, WithoutLineFragmentOriginMeasuresOneLine) {
  const NSAttributedString text("The quick brown fox", systemFont14());
  // With no options the width of 50 does not wrap the text, and the measured width may exceed the
  // box.
  const CGRect rect = TextLayout::boundingRect(text, {50, 40}, 0);
  EXPECT_NEAR(rect.size.height, kLine14, kTolerance);
  EXPECT_GT(rect.size.width, 50);
}

TEST(TextLayoutTest, ParagraphStyleSpacingAndIndent) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->lineSpacing = 7;
  style->paragraphSpacing = 21;
  style->firstLineHeadIndent = 36;
  const NSAttributedString text("A\nB", {UIFont::systemFontOfSize(14), nullptr, style});
  const TextLayout layout(text, TextLayout::kUnbounded);
  ASSERT_EQ(layout.lines().size(), 2u);
  // The newline ends a paragraph, so both spacings apply: 18.3203 + 7 + 21 = 46.3203.
  EXPECT_NEAR(layout.lines()[1].top, kLine14 + 7 + 21, kTolerance);
  EXPECT_NEAR(layout.lines()[0].x, 36, kTolerance);
  // Spacing counts between the lines and not after the last: 36.6406 + 28 = 64.6406.
  EXPECT_NEAR(layout.usedSize().height, 2 * kLine14 + 28, kTolerance);
}

TEST(TextLayoutTest, StringIndexForPositionPicksTheNearestCaret) {
  const NSAttributedString text("你好😀", systemFont14());
  const TextLayout layout(text, TextLayout::kUnbounded);
  const TextLine& line = layout.lines().at(0);
  // The caret changes at a character's middle, which is 7 for the first one. The emoji starts at
  // 28, and a position past the end gives the text's length, 4, counting the surrogate pair as
  // two.
  EXPECT_EQ(line.stringIndexForPosition(3), 0u);    // first half of 你
  EXPECT_EQ(line.stringIndexForPosition(10), 1u);   // second half of 你
  EXPECT_EQ(line.stringIndexForPosition(29), 2u);   // start of the emoji (two UTF-16 units)
  EXPECT_EQ(line.stringIndexForPosition(1000), 4u);
}

TEST(TextLayoutTest, FrameLinesKeepWhatFitsWithUpwardOrigins) {
  const NSAttributedString text("one\ntwo\nthree", systemFont14());
  const TextLayout layout(text, 200);
  const auto lines = layout.frameLines({200, 40});  // room for two lines
  ASSERT_EQ(lines.size(), 2u);
  // The y axis points up from the frame's bottom, so the first baseline lies one ascent below 40
  // and the next line has a smaller y.
  EXPECT_NEAR(lines[0].origin.y, 40 - layout.lines()[0].ascent, kTolerance);
  EXPECT_NEAR(lines[0].origin.y - lines[1].origin.y, kLine14, kTolerance);
}

TEST(UILabelTest, TextAndAttributedTextStayInStepAndSizeFitsLineCount) {
  UILabel label(CGRectMake(0, 0, 100, 20));
  label.setFont(UIFont::systemFontOfSize(14));
  label.setText("The quick brown fox jumps");
  EXPECT_EQ(label.attributedText().string(), "The quick brown fox jumps");
  // Comparing the dereferenced fonts tests their values, not whether both pointers share one
  // object.
  EXPECT_EQ(*label.attributedText().attributesAtIndex(0).font, *UIFont::systemFontOfSize(14));
  EXPECT_EQ(label.sizeThatFits({100, 1000}).height, std::ceil(kLine14));  // one line by default
  label.setNumberOfLines(0);
  // Zero lifts the line limit: three lines measure 54.9609, rounded up to 55.
  EXPECT_EQ(label.sizeThatFits({100, 1000}).height, std::ceil(3 * kLine14));

  NSMutableAttributedString rich("red text");
  // The colour covers "red" alone, so index 1 below lies inside it and index 4, in "text",
  // outside.
  rich.setForegroundColor(UIColor::redColor(), {0, 3});
  label.setAttributedText(rich);
  EXPECT_EQ(label.text(), "red text");
  EXPECT_TRUE(sameColor(label.attributedText().attributesAtIndex(1).foregroundColor, UIColor::redColor()));
  // Ranges the attributed text leaves bare take the label's font, colour and alignment.
  label.setTextAlignment(NSTextAlignment::Center);
  const TextAttributes bare = label.attributedText().attributesAtIndex(4);
  EXPECT_TRUE(sameColor(bare.foregroundColor, label.textColor()));
  EXPECT_EQ(*bare.font, *UIFont::systemFontOfSize(14));
  ASSERT_TRUE(bare.paragraphStyle);
  EXPECT_EQ(bare.paragraphStyle->alignment, NSTextAlignment::Center);
  // The coloured range brought no font of its own, so it takes the label's as well.
  EXPECT_EQ(*label.attributedText().attributesAtIndex(1).font, *UIFont::systemFontOfSize(14));
}

}  // namespace
}  // namespace uikit
