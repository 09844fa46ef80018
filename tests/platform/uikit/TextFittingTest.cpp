/*
 * Checks how laid out text is cut to a box and where the ellipsis goes. Text is styled with a
 * break mode and an alignment, laid out by TextLayout, then passed with that layout and a box size
 * to fitLines; the glyphs it returns are read back as text and as positions. Box widths are
 * measured from the text that should survive plus the ellipsis, so the expectations don't depend
 * on fixed glyph widths. The last test renders a real label and looks for ink in its pixels.
 */
#include "platform/uikit/TextFitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {
namespace {

constexpr double kSize = 14;
// Absorbs rounding in the sums of advances, yet is far too small to let another glyph in.
constexpr double kSlack = 0.01;  // a box this much wider than what must fit

NSAttributedString styled(const std::string& text, NSLineBreakMode mode, NSTextAlignment alignment) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->lineBreakMode = mode;
  style->alignment = alignment;
  return NSAttributedString(text, {UIFont::systemFontOfSize(kSize), nullptr, style});
}

// Measures the text on one unbounded line in the same font and size that styled uses; a different
// size here would put the computed boxes out of step with the cuts.
double widthOf(const std::string& text) {
  return TextLayout(NSAttributedString(text, {UIFont::systemFontOfSize(kSize)}), TextLayout::kUnbounded).usedSize().width;
}

// Each case goes through layout, fitting and reading back as text, then has its edges checked. In
// the middle case the room is for six letters and the ellipsis but five are expected: the start
// may use only half of the room, and "abc" is wider than that.
TEST(TextFittingTest, LinesAreCutByTheirLineBreakModeAndNeverSpillOutOfTheBox) {
  const double ellipsis = UIFont::systemFontOfSize(kSize)->advance(kEllipsis);
  const double line = UIFont::systemFontOfSize(kSize)->lineHeight();
  struct Case {
    const char* what;
    std::string text;
    NSLineBreakMode mode;
    NSTextAlignment alignment;
    // With 0 the number of lines is left open and the box height decides: at 1.5 lines high only
    // the first line fits, so it takes the ellipsis for the text dropped below it.
    size_t maxLines;  // 1: one unbounded line, as a single-line label lays out
    // Usually the width of the surviving text plus the ellipsis. The Chinese case uses 4 * kSize
    // instead, because a Han character advances by one em: 4 * 14 = 56 for four of them.
    double width;
    double height;
    std::string shown;
  } cases[] = {
      {"tail", "Chengdu live tonight", NSLineBreakMode::ByTruncatingTail, NSTextAlignment::Center, 1,
       widthOf("Chengdu li") + ellipsis + kSlack, line, "Chengdu li…"},
      {"tail drops the space before the ellipsis", "Chengdu live tonight", NSLineBreakMode::ByTruncatingTail,
       NSTextAlignment::Left, 1, widthOf("Chengdu ") + ellipsis + kSlack, line, "Chengdu…"},
      {"head", "Chengdu live tonight", NSLineBreakMode::ByTruncatingHead, NSTextAlignment::Right, 1,
       widthOf("tonight") + ellipsis + kSlack, line, "…tonight"},
      {"middle", "abcdefghij", NSLineBreakMode::ByTruncatingMiddle, NSTextAlignment::Center, 1,
       widthOf("abchij") + ellipsis + kSlack, line, "ab…hij"},
      {"CJK tail", "成都的夜晚很美丽", NSLineBreakMode::ByTruncatingTail, NSTextAlignment::Center, 1,
       4 * kSize + ellipsis + kSlack, line, "成都的夜…"},
      {"fits: unchanged", "旅行", NSLineBreakMode::ByTruncatingTail, NSTextAlignment::Center, 1, 100, line, "旅行"},
      {"clipping keeps every glyph, cut at the edge", "Chengdu live tonight", NSLineBreakMode::ByClipping,
       NSTextAlignment::Center, 1, 40, line, "Chengdu live tonight"},
      {"two lines, the second cut", "The quick brown fox jumps over the lazy dog", NSLineBreakMode::ByTruncatingTail,
       NSTextAlignment::Left, 2, 100, 3 * line, "The quick\nbrown fox…"},
      {"lines below the box are left out", "The quick brown fox jumps", NSLineBreakMode::ByTruncatingTail,
       NSTextAlignment::Left, 0, 100, line * 1.5, "The quick…"},
      {"wrapping mode: cut, no ellipsis", "The quick brown fox jumps", NSLineBreakMode::ByWordWrapping,
       NSTextAlignment::Left, 0, 100, line, "The quick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NSAttributedString text = styled(c.text, c.mode, c.alignment);
    // A single line is laid out without a width so that it isn't wrapped and fitLines gets the
    // full text to cut. The other cases wrap at the box width first.
    const TextLayout layout(text, c.maxLines == 1 ? TextLayout::kUnbounded : c.width, c.maxLines);
    const std::vector<FittedLine> lines = fitLines(text, layout, {c.width, c.height});
    // The lines are joined by a newline, so "The quick\nbrown fox…" also pins down where the wrap
    // fell.
    EXPECT_EQ(fittedText(text, lines), c.shown);
    ASSERT_FALSE(lines.empty());
    // A line never starts left of the box: a centred line too wide keeps its start.
    EXPECT_GE(lines.front().glyphs.front().x, -kSlack);
    // Clipping is exempt because it keeps glyphs beyond the edge: all twenty characters remain in
    // a box 40 wide.
    if (c.mode != NSLineBreakMode::ByClipping) {
      const FittedGlyph& last = lines.back().glyphs.back();
      const double right = last.x + (last.ellipsis ? ellipsis : widthOf(c.shown.substr(c.shown.size() - 1)));
      EXPECT_LE(right, c.width + kSlack);
    }
  }
}

// Where the ellipsis stands among what a cut line shows.
enum class Ellipsis { Left, Right, Between };

// What `line` keeps in reading order, "…" where text was left out.
std::string readingOrder(const NSAttributedString& text, const FittedLine& line) {
  // The glyphs stand in visual order, which for right-to-left text is not the order of reading.
  // The ellipsis is set aside, the rest is sorted by text index, and the place of the mark is
  // worked out again from the gaps in the indexes.
  std::vector<FittedGlyph> kept;
  std::copy_if(line.glyphs.begin(), line.glyphs.end(), std::back_inserter(kept),
               [](const FittedGlyph& glyph) { return !glyph.ellipsis; });
  std::sort(kept.begin(), kept.end(), [](const FittedGlyph& a, const FittedGlyph& b) { return a.index < b.index; });
  // The ellipsis goes at the first gap in the text kept, else at its end.
  bool unmarked = kept.size() < line.glyphs.size();
  std::u16string read;
  // The text index expected next, in UTF-16 units. It starts at the line's own start, so a cut
  // head counts as a gap before the first glyph kept.
  uint64_t next = line.line->range.location;
  for (const FittedGlyph& glyph : kept) {
    // For "Erik the aurora chaser" cut to "Erik the", the indexes run from 0 to 7 without a gap,
    // so the mark is added after the loop. In the middle mode the jump from the first word to the
    // last one triggers it here.
    if (glyph.index != next && unmarked) {
      read += static_cast<char16_t>(kEllipsis);
      unmarked = false;
    }
    read += text.utf16().substr(glyph.index, glyph.cluster->units);
    // Steps over the whole cluster: a flag emoji takes four units, and adding one would make the
    // next glyph look like a gap.
    next = glyph.index + glyph.cluster->units;
  }
  if (unmarked) read += static_cast<char16_t>(kEllipsis);
  return foundation::UTF16::toUTF8(read);
}

// The advances of the clusters of the first line of `layout` whose text
// lies in [from, to) (UTF-16 units).
double advanceOf(const TextLayout& layout, uint64_t from, uint64_t to) {
  // Sums advances from the layout of the whole text instead of measuring the piece alone, since
  // Arabic letters change shape, and may change width, with their neighbours. A cluster counts by
  // its starting index, and an empty range gives 0.
  double width = 0;
  for (const LineCluster& cluster : layout.lines().at(0).clusters) {
    if (cluster.index >= from && cluster.index < to) width += cluster.advance;
  }
  return width;
}

// Converts a UTF-8 test string to the UTF-16 count that cluster indexes use: "Erik the" is 8, and
// one flag is 4.
uint64_t unitsOf(const std::string& text) { return foundation::UTF16::length(text); }

// A name is cut where it is read, whatever its scripts and its paragraph's
// direction: the tail mode keeps the start the reader reads first, the head
// mode its end, the middle mode both (its start in half the room); the
// ellipsis stands at the paragraph's end side, its start side, or between.
TEST(TextFittingTest, ANameIsCutWhereItIsRead) {
  struct Case {
    const char* what;
    std::string text;
    NSLineBreakMode mode;
    std::string head;  // what the cut keeps of the text's start
    std::string tail;  // and of its end
    std::string read;  // what it shows, in reading order
    // The side on screen, from left to right, not in reading order. A cut tail therefore puts the
    // mark on the right in a left-to-right paragraph and on the left in a right-to-left one.
    Ellipsis ellipsis;
  } cases[] = {
      {"Latin", "Erik the aurora chaser", NSLineBreakMode::ByTruncatingTail, "Erik the", "", "Erik the…",
       Ellipsis::Right},
      {"Arabic, then Latin", "إريك Erik 🇳🇴 the aurora chaser from the far north", NSLineBreakMode::ByTruncatingTail,
       "إريك Erik 🇳🇴 the", "", "إريك Erik 🇳🇴 the…", Ellipsis::Left},
      {"Latin, then Arabic", "Erik إريك صياد الشفق", NSLineBreakMode::ByTruncatingTail, "Erik إريك", "", "Erik إريك…",
       Ellipsis::Right},
      {"Hebrew", "שלום עולם ומסע ארוך", NSLineBreakMode::ByTruncatingTail, "שלום עולם", "", "שלום עולם…",
       Ellipsis::Left},
      {"Arabic with a number", "رحلة 2024 إلى النرويج", NSLineBreakMode::ByTruncatingTail, "رحلة 2024", "",
       "رحلة 2024…", Ellipsis::Left},
      {"Chinese", "成都的夜晚很美丽", NSLineBreakMode::ByTruncatingTail, "成都的夜", "", "成都的夜…", Ellipsis::Right},
      {"Thai", "สวัสดี นักเดินทาง", NSLineBreakMode::ByTruncatingTail, "สวัสดี", "", "สวัสดี…", Ellipsis::Right},
      {"Devanagari", "नमस्ते यात्री दोस्त", NSLineBreakMode::ByTruncatingTail, "नमस्ते", "", "नमस्ते…", Ellipsis::Right},
      {"flags", "🇳🇴🇸🇪🇫🇮🇩🇰", NSLineBreakMode::ByTruncatingTail, "🇳🇴🇸🇪", "", "🇳🇴🇸🇪…", Ellipsis::Right},
      {"the head mode, right to left", "إريك Erik the aurora", NSLineBreakMode::ByTruncatingHead, "", "aurora",
       "…aurora", Ellipsis::Right},
      {"the head mode, left to right", "Erik إريك الشفق", NSLineBreakMode::ByTruncatingHead, "", "الشفق", "…الشفق",
       Ellipsis::Left},
      {"the middle mode, right to left", "إريك Erik the aurora chaser إريك", NSLineBreakMode::ByTruncatingMiddle,
       "إريك", "إريك", "إريك…إريك", Ellipsis::Between},
      {"the middle mode, left to right", "Erik إريك the aurora chaser Erik", NSLineBreakMode::ByTruncatingMiddle,
       "Erik", "Erik", "Erik…Erik", Ellipsis::Between},
  };
  const double ellipsis = UIFont::systemFontOfSize(kSize)->advance(kEllipsis);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Natural alignment names no side, so nothing in the style tells the cutter which way the
    // paragraph runs.
    const NSAttributedString text = styled(c.text, c.mode, NSTextAlignment::Natural);
    const TextLayout layout(text, TextLayout::kUnbounded, 1);
    const uint64_t length = unitsOf(c.text);
    // Just the room for the expected head, tail and ellipsis. In the Latin case that is the
    // clusters from 0 up to 8, nothing for the empty tail, then the ellipsis and the slack.
    const double room =
        advanceOf(layout, 0, unitsOf(c.head)) + advanceOf(layout, length - unitsOf(c.tail), length) + ellipsis + kSlack;
    const std::vector<FittedLine> lines = fitLines(text, layout, {room, kSize * 2});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(readingOrder(text, lines[0]), c.read);
    const std::vector<FittedGlyph>& glyphs = lines[0].glyphs;
    const auto mark =
        std::find_if(glyphs.begin(), glyphs.end(), [](const FittedGlyph& glyph) { return glyph.ellipsis; });
    ASSERT_NE(mark, glyphs.end());
    // Works because the glyphs are listed from left to right on screen, as the position check
    // below confirms: first means left, last means right.
    const Ellipsis side = mark == glyphs.begin()     ? Ellipsis::Left
                          : mark + 1 == glyphs.end() ? Ellipsis::Right
                                                     : Ellipsis::Between;
    EXPECT_EQ(side, c.ellipsis);
    // Each glyph must start where the one before it ends. Removing text and adding the mark must
    // leave neither a hole nor an overlap, including where scripts of opposite direction meet.
    for (std::size_t i = 1; i < glyphs.size(); ++i)
      EXPECT_NEAR(glyphs[i].x, glyphs[i - 1].x + glyphs[i - 1].advance, 1e-6);
    EXPECT_LE(glyphs.back().x + glyphs.back().advance, room + kSlack);
  }
}

TEST(TextFittingTest, ACentredLineIsCentredAfterItsCut) {
  const NSAttributedString text = styled("Chengdu live tonight", NSLineBreakMode::ByTruncatingTail,
                                         NSTextAlignment::Center);
  const double box = 80;
  const TextLayout layout(text, TextLayout::kUnbounded, 1);
  const std::vector<FittedLine> lines = fitLines(text, layout, {box, 20});
  ASSERT_EQ(lines.size(), 1u);
  const FittedGlyph& last = lines[0].glyphs.back();
  // The right edge is computed below from the ellipsis advance, which holds only if the ellipsis
  // is the last glyph.
  ASSERT_TRUE(last.ellipsis);
  const double right = last.x + UIFont::systemFontOfSize(kSize)->advance(kEllipsis);
  EXPECT_NEAR(lines[0].glyphs.front().x, box - right, 1e-6);
}

// Columns of a 1x picture that hold ink darker than mid-grey.
std::pair<int, int> inkColumns(const UIImage& image) {
  // With no ink at all the result is {width, -1}, first greater than last, so the checks on the
  // span can't pass on an empty picture.
  int first = image.pixelWidth(), last = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      // Only the top byte of a pixel is tested. A pixel of all zeros would count as ink, which is
      // why the label is given a white background.
      if ((image.pixelAt(x, y) >> 24) < 0x80) first = std::min(first, x), last = std::max(last, x);
    }
  }
  return {first, last};
}

TEST(TextFittingTest, ALabelDrawsTheEllipsisAndKeepsTheStartOfCentredText) {
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 20));
  label->setBackgroundColor(UIColor::whiteColor());
  label->setFont(UIFont::systemFontOfSize(kSize));
  label->setTextAlignment(NSTextAlignment::Center);
  label->setText("Wide wide wide wide");
  // The break mode is not set before this, so the label's default is what gets drawn, and it is
  // expected to cut the tail.
  const auto tail = inkColumns(*renderToImage(*label, 1));
  // "Wide…" centred: nothing is cut on either side, and the ellipsis shows.
  EXPECT_GE(tail.first, 1);
  EXPECT_LE(tail.second, 58);
  // The span shows that a good part of the 60 columns is used, not merely a letter or the mark
  // alone.
  EXPECT_GT(tail.second - tail.first, 40);

  label->setLineBreakMode(NSLineBreakMode::ByClipping);
  const auto clipped = inkColumns(*renderToImage(*label, 1));
  // The same label, now clipped: ink starts at the left edge and runs to the right one, so the
  // overflow is cut on the right only, even though the text is centred.
  EXPECT_LE(clipped.first, 2);
  EXPECT_GE(clipped.second, 58);
}

}  // namespace
}  // namespace uikit
