#include "platform/uikit/TextFitting.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Unicode.h"

namespace uikit {
namespace {

constexpr double kEpsilon = 1e-6;

// One drawn character of a line: its caret span from the line's x.
struct Span {
  uint64_t index;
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

// The visible characters of a line (no line breaks or zero-width units).
std::vector<Span> spansOf(const NSAttributedString& text, const TextLine& line) {
  std::vector<Span> spans;
  const std::u16string& s = text.utf16();
  for (uint64_t i = line.range.location; i < line.range.end() && i < s.size();) {
    uint64_t units = 1;
    const char32_t cp = TextLayout::codePointAt(s, i, &units);
    const uint64_t at = i - line.range.location;
    const double left = line.carets[at];
    const double right = line.carets[std::min<uint64_t>(at + units, line.carets.size() - 1)];
    if (right > left + kEpsilon) spans.push_back({i, left, right, cp == U' ' || cp == U'\t'});
    i += units;
  }
  while (!spans.empty() && spans.back().space) spans.pop_back();
  return spans;
}

// The glyphs of `spans` from `first` to `last` (exclusive), starting at `x`.
void place(const std::vector<Span>& spans, size_t first, size_t last, double x, std::vector<FittedGlyph>& out) {
  if (first >= last) return;
  const double origin = spans[first].left;
  for (size_t i = first; i < last; ++i) out.push_back({spans[i].index, x + spans[i].left - origin, false});
}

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
double cut(const std::vector<Span>& spans, NSLineBreakMode mode, double room, bool continues, double ellipsis,
           std::vector<FittedGlyph>& out) {
  const double full = widthOf(spans, 0, spans.size());
  const bool tooWide = full > room + kEpsilon;
  if (!isTruncating(mode) || (!tooWide && !continues)) {
    place(spans, 0, spans.size(), 0, out);
    return full;
  }
  const uint64_t styleIndex = spans.empty() ? 0 : spans.back().index;
  const double budget = std::max(0.0, room - ellipsis);
  if (mode == NSLineBreakMode::ByTruncatingHead && tooWide) {
    const size_t first = tailThatFits(spans, budget, 0);
    out.push_back({spans.empty() ? 0 : spans.front().index, 0, true});
    place(spans, first, spans.size(), ellipsis, out);
    return ellipsis + widthOf(spans, first, spans.size());
  }
  if (mode == NSLineBreakMode::ByTruncatingMiddle && tooWide) {
    const size_t head = headThatFits(spans, budget / 2);
    const double headWidth = widthOf(spans, 0, head);
    const size_t tail = tailThatFits(spans, budget - headWidth, head);
    place(spans, 0, head, 0, out);
    out.push_back({spans[head < spans.size() ? head : 0].index, headWidth, true});
    place(spans, tail, spans.size(), headWidth + ellipsis, out);
    return headWidth + ellipsis + widthOf(spans, tail, spans.size());
  }
  // The tail is cut, or text after this line was left out.
  const size_t head = headThatFits(spans, budget);
  const double headWidth = widthOf(spans, 0, head);
  place(spans, 0, head, 0, out);
  out.push_back({head > 0 ? spans[head - 1].index : styleIndex, headWidth, true});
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
    const double width = cut(spansOf(text, line), style.lineBreakMode, room, continues,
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
      uint64_t units = 1;
      if (glyph.ellipsis) {
        shown += static_cast<char16_t>(kEllipsis);
      } else {
        TextLayout::codePointAt(s, glyph.index, &units);
        shown += s.substr(glyph.index, units);
      }
    }
  }
  return foundation::UTF16::toUTF8(shown);
}

}  // namespace uikit
