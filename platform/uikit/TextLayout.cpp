/*
 * Turns attributed text into positioned lines that can be measured, drawn and hit-tested. The
 * constructor splits the text at paragraph breaks and hands each paragraph to layoutParagraph,
 * which shapes it, flattens the clusters into pieces, picks break points greedily and appends
 * finished lines. Only then are the tops stacked, since they need each line's final height and the
 * gap recorded beside it. The measuring and frame queries read those stored lines and shape
 * nothing again. Clusters keep raw pointers into the shaped paragraphs, which the layout holds on
 * to.
 */
#include "platform/uikit/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/TextAttachmentSize.h"

namespace uikit {
namespace {

// Slack for rounding, so that text given exactly the width or height it was measured at still
// fits.
constexpr double kEpsilon = 1e-9;
constexpr int kTabWidthInSpaces = 4;

// A cluster of a paragraph as the line breaker sees it.
struct Piece {
  // Counted from the start of the whole text, whereas the shaped cluster's own index counts from
  // its paragraph; piecesOf adds the difference.
  uint64_t index;   // UTF-16 index in the text
  uint64_t units;
  double advance;
  bool space;
  bool breakBefore;  // a line may break before it
  const ShapedCluster* cluster;
  const ShapedGlyph* glyphs;  // the cluster's, in the shaped text
};

bool isParagraphBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

UIFontPtr fontAt(const NSAttributedString& text, uint64_t index) {
  UIFontPtr font = text.attributesAtIndex(index).font;
  return font ? font : UIFont::systemFontOfSize(TextLayout::kDefaultFontSize);
}

NSParagraphStyle styleAt(const NSAttributedString& text, uint64_t index) {
  NSParagraphStylePtr style = text.attributesAtIndex(index).paragraphStyle;
  return style ? *style : NSParagraphStyle{};
}

// An attachment advances by the width it is drawn at, not by the font's
// replacement character (which the font draws with no width).
double advanceAt(const NSAttributedString& text, uint64_t index, const ShapedCluster& cluster) {
  const TextAttributes attributes = text.attributesAtIndex(index);
  if (attributes.attachment) return attachmentDisplaySize(*attributes.attachment).width;
  const UIFontPtr font = attributes.font ? attributes.font : UIFont::systemFontOfSize(TextLayout::kDefaultFontSize);
  // Shaped advances are in ems, so 0.5 at 12 points gives 6. A tab is a fixed four spaces wide and
  // does not align to tab stops.
  return cluster.first == U'\t' ? font->advance(U' ') * kTabWidthInSpaces : cluster.advance * font->pointSize();
}

// The pieces point into `shaped`, which must outlive them and every line made from them.
std::vector<Piece> piecesOf(const NSAttributedString& text, const ShapedText& shaped, uint64_t begin) {
  std::vector<Piece> pieces;
  pieces.reserve(shaped.clusters.size());
  for (const ShapedCluster& cluster : shaped.clusters) {
    const uint64_t index = begin + cluster.index;
    const char32_t cp = cluster.first;
    const bool space = cp == U' ' || cp == U'\t';
    pieces.push_back({index, cluster.units, advanceAt(text, index, cluster), space, cluster.breakBefore, &cluster,
                      shaped.glyphs.data() + cluster.glyph});
  }
  return pieces;
}

// The pieces [start, stop) in the order they show, left to right, by their
// embedding levels.
std::vector<size_t> visualOrder(const std::vector<Piece>& pieces, size_t start, size_t stop) {
  std::vector<uint8_t> levels;
  levels.reserve(stop - start);
  for (size_t i = start; i < stop; ++i) levels.push_back(pieces[i].cluster->level);
  std::vector<size_t> order = bidiVisualOrder(levels);
  // The order comes back relative to the slice of levels, so it is shifted to index `pieces`.
  for (size_t& i : order) i += start;
  return order;
}

// Puts the pieces [start, stop) into `line` left to right, the hanging
// spaces after the rest, and sets the line's width.
void placeClusters(const std::vector<Piece>& pieces, size_t start, size_t stop, TextLine& line) {
  // Trailing spaces are taken out before reordering, so they hang at the right end whatever their
  // level and do not count in the line's width.
  size_t visibleEnd = stop;
  while (visibleEnd > start && pieces[visibleEnd - 1].space) --visibleEnd;
  std::vector<size_t> order = visualOrder(pieces, start, visibleEnd);
  for (size_t i = visibleEnd; i < stop; ++i) order.push_back(i);
  line.clusters.reserve(order.size());
  double x = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const Piece& piece = pieces[order[k]];
    const ShapedCluster& cluster = *piece.cluster;
    // This is the first hanging space, so x is now the visible width; a line without hanging
    // spaces gets its width after the loop.
    if (k == visibleEnd - start) line.width = x;
    line.clusters.push_back(
        {piece.index, piece.units, x, piece.advance, piece.space, cluster.level, piece.glyphs, cluster.glyphCount});
    x += piece.advance;
  }
  if (visibleEnd == stop) line.width = x;
}

}  // namespace

uint64_t TextLine::stringIndexForPosition(double position) const {
  const LineCluster* under = nullptr;
  for (const LineCluster& cluster : clusters) {
    if (cluster.advance <= 0) continue;
    under = &cluster;
    if (position < cluster.x + cluster.advance) break;
  }
  // Nothing here has any width, as on an empty line, so the caret goes to the line's start.
  if (!under) return range.location;
  const bool pastMiddle = position >= under->x + under->advance / 2;
  const bool underRunsRightToLeft = (under->level & 1) != 0;
  // For a one-unit cluster at index 5 with x 10 and advance 8, position 15 is past the middle at
  // 14: left to right that answers 6, right to left 5, because there the right half is the side
  // read first.
  return under->index + (pastMiddle != underRunsRightToLeft ? under->units : 0);
}

TextLayout::TextLayout(const NSAttributedString& text, double width, size_t maxLines) {
  const std::u16string& s = text.utf16();
  const uint64_t length = TextShaper::shapedEnd(s, 0, s.size());
  uint64_t begin = 0;
  while (begin < length && (maxLines == 0 || lines_.size() < maxLines)) {
    uint64_t end = begin;
    while (end < length && !isParagraphBreak(s[end])) ++end;
    uint64_t breakLength = 0;
    // A CR LF pair is one break of two units; taken separately it would add an empty line.
    if (end < length) breakLength = (s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ? 2 : 1;
    layoutParagraph(text, begin, end, breakLength, width, maxLines);
    begin = end + breakLength;
    // A text that ends with a line break has an empty last line.
    if (breakLength > 0 && begin == s.size() && (maxLines == 0 || lines_.size() < maxLines)) {
      layoutParagraph(text, begin, begin, 0, width, maxLines);
    }
  }
  double top = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i].top = top;
    top += lines_[i].height() + spacingAfter_[i];
  }
}

void TextLayout::layoutParagraph(const NSAttributedString& text, uint64_t begin, uint64_t end,
                                 uint64_t breakLength, double width, size_t maxLines) {
  // The empty line after a final break starts at the text's end, where there is no character, so
  // it borrows the attributes of the one before.
  const uint64_t styleIndex = begin < text.length() ? begin : (begin > 0 ? begin - 1 : 0);
  const NSParagraphStyle style = styleAt(text, styleIndex);
  // The truncating modes wrap at words here too; cutting with an ellipsis is done by fitLines.
  const bool wordWrap = style.lineBreakMode != NSLineBreakMode::ByCharWrapping;
  // A paragraph is shaped in the family of its font where it starts.
  const FontFamily family = fontAt(text, styleIndex)->family();
  std::shared_ptr<const ShapedText> shaped = TextShaper::shared().shape(text.utf16(), begin, end, family);
  const std::vector<Piece> pieces = piecesOf(text, *shaped, begin);
  const bool rightToLeft = shaped->rightToLeft;
  // Moving the shared pointer leaves the shaped text where it is, so the pieces' pointers stay
  // valid.
  shaped_.push_back(std::move(shaped));
  const size_t n = pieces.size();
  size_t start = 0;
  bool firstLine = true;
  // Runs at least once, so an empty paragraph still yields a line.
  do {
    if (maxLines > 0 && lines_.size() >= maxLines) return;
    const double indent = firstLine ? style.firstLineHeadIndent : 0;
    const double available = width - indent;
    double pen = 0;
    size_t lastBreak = 0;
    size_t k = start;
    for (; k < n; ++k) {
      const Piece& piece = pieces[k];
      // Noted before the overflow test, so a break right before the overflowing piece counts.
      if (k > start && piece.breakBefore) lastBreak = k;
      // The first piece is accepted however wide it is, which guarantees progress, and spaces
      // never overflow because they may hang.
      if (k > start && !piece.space && pen + piece.advance > available + kEpsilon) break;
      pen += piece.advance;
    }
    size_t stop = k;
    // At width 50 with pieces 10 wide, "abc defg" overflows at "e" and goes back to the break
    // before "d"; "abcdefg" has no break and is cut after "e".
    if (k < n && wordWrap && lastBreak > start) stop = lastBreak;
    while (stop < n && pieces[stop].space) ++stop;

    TextLine line;
    line.indent = indent;
    line.rightToLeft = rightToLeft;
    const uint64_t from = start < n ? pieces[start].index : begin + (end - begin);
    // The paragraph's last line also covers the break characters, so the ranges of successive
    // lines leave no gap.
    const uint64_t to = stop < n ? pieces[stop].index : end + breakLength;
    line.range = {from, to - from};
    // Gives a line without pieces its height; otherwise the tallest font on the line decides.
    const UIFontPtr lineFont = fontAt(text, from < text.length() ? from : styleIndex);
    line.ascent = lineFont->ascender();
    line.descent = lineFont->descender();
    line.leading = lineFont->leading();
    for (size_t g = start; g < stop; ++g) {
      const UIFontPtr font = fontAt(text, pieces[g].index);
      line.ascent = std::max(line.ascent, font->ascender());
      line.descent = std::max(line.descent, font->descender());
      line.leading = std::max(line.leading, font->leading());
    }
    placeClusters(pieces, start, stop, line);
    const double visible = line.width;
    double alignment = 0;
    // An unbounded width would put centred and right-aligned lines at infinity, so they stay at
    // the indent.
    if (std::isfinite(available)) {
      if (style.alignment == NSTextAlignment::Center) alignment = (available - visible) / 2;
      if (style.alignment == NSTextAlignment::Right) alignment = available - visible;
    }
    line.x = indent + alignment;
    const bool lastOfParagraph = stop >= n;
    lines_.push_back(std::move(line));
    // Must stay in step with lines_, as the constructor pairs the two by index.
    spacingAfter_.push_back(style.lineSpacing + (lastOfParagraph ? style.paragraphSpacing : 0));
    start = stop;
    firstLine = false;
  } while (start < n);
}

CGSize TextLayout::usedSize() const {
  if (lines_.empty()) return {0, 0};
  double width = 0;
  // Uses the indent rather than x, so the offset from centring or right alignment does not widen
  // the result.
  for (const TextLine& line : lines_) width = std::max(width, line.indent + line.width);
  // Spacing counts between lines, not after the last one.
  return {width, lines_.back().top + lines_.back().height()};
}

CGRect TextLayout::boundingRect(const NSAttributedString& text, CGSize size, int options) {
  const bool multiLine = (options & NSStringDrawingUsesLineFragmentOrigin) != 0;
  const TextLayout layout(text, multiLine ? size.width : kUnbounded);
  return {{0, 0}, layout.usedSize()};
}

std::vector<TextLayout::FrameLine> TextLayout::frameLines(CGSize frameSize) const {
  std::vector<FrameLine> result;
  for (const TextLine& line : lines_) {
    if (line.top + line.height() > frameSize.height + kEpsilon) break;
    // The origin is the baseline measured up from the frame's bottom: height 100, top 20 and
    // ascent 10 give y 70. The line pointer is good only while this layout lives.
    result.push_back({{line.x, frameSize.height - line.top - line.ascent}, &line});
  }
  return result;
}

}  // namespace uikit
