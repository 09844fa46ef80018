#include "platform/uikit/TextFitting.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Unicode.h"

namespace uikit {
namespace {

constexpr double kEpsilon = 1e-6;

// One drawn cluster of a line: its span from the line's x.
struct Span {
  const LineCluster* cluster;
  double left;
  double right;
  bool space;
};

bool isTruncating(NSLineBreakMode mode) {
  return mode == NSLineBreakMode::ByTruncatingHead || mode == NSLineBreakMode::ByTruncatingTail ||
         mode == NSLineBreakMode::ByTruncatingMiddle;
}

NSParagraphStyle styleOf(const NSAttributedString& text, uint64_t index) {
  if (text.length() == 0) return {};
  const NSParagraphStylePtr style = text.attributesAtIndex(std::min<uint64_t>(index, text.length() - 1)).paragraphStyle;
  return style ? *style : NSParagraphStyle{};
}

double ellipsisAdvance(const NSAttributedString& text, uint64_t index) {
  if (text.length() == 0) return 0;
  const UIFontPtr font = text.attributesAtIndex(std::min<uint64_t>(index, text.length() - 1)).font;
  return (font ? font : UIFont::systemFontOfSize(TextLayout::kDefaultFontSize))->advance(kEllipsis);
}

// The visible clusters of a line, left to right (no line breaks or zero-width clusters).
std::vector<Span> spansOf(const TextLine& line) {
  std::vector<Span> spans;
  for (const LineCluster& cluster : line.clusters) {
    if (cluster.advance > kEpsilon) spans.push_back({&cluster, cluster.x, cluster.x + cluster.advance, cluster.space});
  }
  while (!spans.empty() && spans.back().space) spans.pop_back();
  return spans;
}

// The glyphs of `spans` from `first` to `last` (exclusive), starting at `x`.
void place(const std::vector<Span>& spans, size_t first, size_t last, double x, std::vector<FittedGlyph>& out) {
  if (first >= last) return;
  const double origin = spans[first].left;
  for (size_t i = first; i < last; ++i) {
    const Span& span = spans[i];
    out.push_back({span.cluster->index, x + span.left - origin, span.right - span.left, false, span.cluster});
  }
}

// The ellipsis at `x`, taking the attributes of the character at `index`.
FittedGlyph ellipsisAt(uint64_t index, double x, double advance) { return {index, x, advance, true, nullptr}; }

double widthOf(const std::vector<Span>& spans, size_t first, size_t last) {
  return first < last ? spans[last - 1].right - spans[first].left : 0;
}

// Leading characters that fit in `room` (trailing spaces dropped).
size_t headThatFits(const std::vector<Span>& spans, double room) {
  size_t n = 0;
  while (n < spans.size() && widthOf(spans, 0, n + 1) <= room + kEpsilon) ++n;
  while (n > 0 && spans[n - 1].space) --n;
  return n;
}

// Index of the first of the trailing characters that fit in `room`.
size_t tailThatFits(const std::vector<Span>& spans, double room, size_t notBefore) {
  size_t first = spans.size();
  while (first > notBefore && widthOf(spans, first - 1, spans.size()) <= room + kEpsilon) --first;
  while (first < spans.size() && spans[first].space) ++first;
  return first;
}

// The line cut by `mode` to `room`, glyphs placed from 0; answers its width.
// A right-to-left line loses its end on the left.
double cut(const std::vector<Span>& spans, NSLineBreakMode mode, double room, bool continues, bool rightToLeft,
           double ellipsis, std::vector<FittedGlyph>& out) {
  const double full = widthOf(spans, 0, spans.size());
  const bool tooWide = full > room + kEpsilon;
  if (!isTruncating(mode) || (!tooWide && !continues)) {
    place(spans, 0, spans.size(), 0, out);
    return full;
  }
  const uint64_t styleIndex = spans.empty() ? 0 : spans.back().cluster->index;
  const double budget = std::max(0.0, room - ellipsis);
  if (mode == NSLineBreakMode::ByTruncatingMiddle && tooWide) {
    const size_t head = headThatFits(spans, budget / 2);
    const double headWidth = widthOf(spans, 0, head);
    const size_t tail = tailThatFits(spans, budget - headWidth, head);
    place(spans, 0, head, 0, out);
    out.push_back(ellipsisAt(spans[head < spans.size() ? head : 0].cluster->index, headWidth, ellipsis));
    place(spans, tail, spans.size(), headWidth + ellipsis, out);
    return headWidth + ellipsis + widthOf(spans, tail, spans.size());
  }
  // The start is cut when the head mode finds the line too wide; else the
  // end is, or text after this line was left out.
  const bool cutsStart = mode == NSLineBreakMode::ByTruncatingHead && tooWide;
  if (cutsStart != rightToLeft) {
    const size_t first = tailThatFits(spans, budget, 0);
    out.push_back(ellipsisAt(spans.empty() ? 0 : spans.front().cluster->index, 0, ellipsis));
    place(spans, first, spans.size(), ellipsis, out);
    return ellipsis + widthOf(spans, first, spans.size());
  }
  const size_t head = headThatFits(spans, budget);
  const double headWidth = widthOf(spans, 0, head);
  place(spans, 0, head, 0, out);
  out.push_back(ellipsisAt(head > 0 ? spans[head - 1].cluster->index : styleIndex, headWidth, ellipsis));
  return headWidth + ellipsis;
}

bool endsText(const NSAttributedString& text, const TextLine& line) {
  const std::u16string& s = text.utf16();
  for (uint64_t i = line.range.end(); i < s.size(); ++i) {
    if (s[i] != u' ' && s[i] != u'\n' && s[i] != u'\r' && s[i] != u'\t') return false;
  }
  return true;
}

}  // namespace

std::vector<FittedLine> fitLines(const NSAttributedString& text, const TextLayout& layout, CGSize size) {
  const std::vector<TextLine>& lines = layout.lines();
  // Lines that do not fit the height are left out; the first always shows.
  size_t shown = 0;
  while (shown < lines.size() && (shown == 0 || lines[shown].top + lines[shown].height() <= size.height + kEpsilon)) {
    ++shown;
  }
  std::vector<FittedLine> fitted;
  for (size_t i = 0; i < shown; ++i) {
    const TextLine& line = lines[i];
    const NSParagraphStyle style = styleOf(text, line.range.location);
    const bool continues = i + 1 == shown && !endsText(text, line);
    const double room = size.width - line.indent;
    FittedLine out{&line, {}};
    const double width = cut(spansOf(line), style.lineBreakMode, room, continues, line.rightToLeft,
                             ellipsisAdvance(text, line.range.location), out.glyphs);
    double x = line.indent;
    const double slack = std::max(0.0, room - width);
    if (style.alignment == NSTextAlignment::Center) x += slack / 2;
    if (style.alignment == NSTextAlignment::Right) x += slack;
    for (FittedGlyph& glyph : out.glyphs) glyph.x += x;
    fitted.push_back(std::move(out));
  }
  return fitted;
}

std::string fittedText(const NSAttributedString& text, const std::vector<FittedLine>& lines) {
  std::u16string shown;
  const std::u16string& s = text.utf16();
  for (size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) shown += u'\n';
    for (const FittedGlyph& glyph : lines[l].glyphs) {
      if (glyph.ellipsis) {
        shown += static_cast<char16_t>(kEllipsis);
      } else {
        shown += s.substr(glyph.index, glyph.cluster->units);
      }
    }
  }
  return foundation::UTF16::toUTF8(shown);
}

}  // namespace uikit
