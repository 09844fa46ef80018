#include "platform/uikit/TextFitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"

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

// The glyphs of `spans`, left to right from 0.
void place(const std::vector<Span>& spans, std::vector<FittedGlyph>& out) {
  if (spans.empty()) return;
  const double origin = spans.front().left;
  for (const Span& span : spans) {
    out.push_back({span.cluster->index, span.left - origin, span.right - span.left, false, span.cluster});
  }
}

double widthOf(const std::vector<Span>& spans) { return spans.empty() ? 0 : spans.back().right - spans.front().left; }

// The clusters of `spans` in the order they are read.
std::vector<const LineCluster*> inLogicalOrder(const std::vector<Span>& spans) {
  std::vector<const LineCluster*> clusters;
  clusters.reserve(spans.size());
  for (const Span& span : spans) clusters.push_back(span.cluster);
  std::sort(clusters.begin(), clusters.end(),
            [](const LineCluster* a, const LineCluster* b) { return a->index < b->index; });
  return clusters;
}

// How many of the first clusters read fit in `room` (spaces before the cut
// dropped).
size_t headThatFits(const std::vector<const LineCluster*>& logical, double room) {
  size_t n = 0;
  for (double width = 0; n < logical.size() && width + logical[n]->advance <= room + kEpsilon; ++n) {
    width += logical[n]->advance;
  }
  while (n > 0 && logical[n - 1]->space) --n;
  return n;
}

// Index of the first of the last clusters read that fit in `room` (spaces
// after the cut dropped), not before `notBefore`.
size_t tailThatFits(const std::vector<const LineCluster*>& logical, double room, size_t notBefore) {
  size_t first = logical.size();
  for (double width = 0; first > notBefore && width + logical[first - 1]->advance <= room + kEpsilon; --first) {
    width += logical[first - 1]->advance;
  }
  while (first < logical.size() && logical[first]->space) ++first;
  return first;
}

double advanceOf(const std::vector<const LineCluster*>& logical, size_t first, size_t last) {
  double width = 0;
  for (size_t i = first; i < last; ++i) width += logical[i]->advance;
  return width;
}

// The level of the ellipsis between `before` and `after` (none: the line's
// start or end, which run as the paragraph does). A neutral, it runs as both
// sides do when they agree, else as the paragraph does.
uint8_t ellipsisLevel(const LineCluster* before, const LineCluster* after, uint8_t paragraph) {
  const auto runsRightToLeft = [&](const LineCluster* side) { return ((side ? side->level : paragraph) & 1) != 0; };
  const bool paragraphRightToLeft = (paragraph & 1) != 0;
  const bool rightToLeft =
      runsRightToLeft(before) == runsRightToLeft(after) ? runsRightToLeft(before) : paragraphRightToLeft;
  return rightToLeft == paragraphRightToLeft ? paragraph : paragraph + 1;
}

// The clusters read before the cut ([0, head)) and after it ([tail, end))
// with the ellipsis between, placed from 0 in the order their levels show
// them; answers their width.
double placeAroundEllipsis(const std::vector<const LineCluster*>& logical, size_t head, size_t tail, uint8_t paragraph,
                           double ellipsis, std::vector<FittedGlyph>& out) {
  const LineCluster* before = head > 0 ? logical[head - 1] : nullptr;
  const LineCluster* after = tail < logical.size() ? logical[tail] : nullptr;
  // Read order, the ellipsis as null.
  std::vector<const LineCluster*> kept(logical.begin(), logical.begin() + static_cast<std::ptrdiff_t>(head));
  kept.push_back(nullptr);
  kept.insert(kept.end(), logical.begin() + static_cast<std::ptrdiff_t>(tail), logical.end());
  std::vector<uint8_t> levels;
  levels.reserve(kept.size());
  const uint8_t ellipsisAt = ellipsisLevel(before, after, paragraph);
  for (const LineCluster* cluster : kept) levels.push_back(cluster ? cluster->level : ellipsisAt);
  // The ellipsis takes the attributes of the text it follows, else of the text after it.
  const uint64_t styleIndex = before ? before->index : (after ? after->index : 0);
  double x = 0;
  for (const std::size_t k : bidiVisualOrder(levels)) {
    const LineCluster* cluster = kept[k];
    out.push_back(cluster ? FittedGlyph{cluster->index, x, cluster->advance, false, cluster}
                          : FittedGlyph{styleIndex, x, ellipsis, true, nullptr});
    x += cluster ? cluster->advance : ellipsis;
  }
  return x;
}

// The line cut by `mode` to `room`, glyphs placed from 0; answers its width.
// What is left out is left out where the text is read: the tail mode keeps
// the start the reader reads first, whatever its script or the paragraph's
// direction, and the ellipsis stands where the left-out text would.
double cut(const std::vector<Span>& spans, NSLineBreakMode mode, double room, bool continues, uint8_t paragraph,
           double ellipsis, std::vector<FittedGlyph>& out) {
  const double full = widthOf(spans);
  const bool tooWide = full > room + kEpsilon;
  if (!isTruncating(mode) || (!tooWide && !continues)) {
    place(spans, out);
    return full;
  }
  const std::vector<const LineCluster*> logical = inLogicalOrder(spans);
  const double budget = std::max(0.0, room - ellipsis);
  size_t head = 0;
  size_t tail = logical.size();
  if (mode == NSLineBreakMode::ByTruncatingMiddle && tooWide) {
    head = headThatFits(logical, budget / 2);
    tail = tailThatFits(logical, budget - advanceOf(logical, 0, head), head);
  } else if (mode == NSLineBreakMode::ByTruncatingHead && tooWide) {
    tail = tailThatFits(logical, budget, 0);
  } else {
    // The tail mode, or text after this line was left out.
    head = headThatFits(logical, budget);
  }
  return placeAroundEllipsis(logical, head, tail, paragraph, ellipsis, out);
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
    const uint8_t paragraph = line.rightToLeft ? 1 : 0;
    const double width = cut(spansOf(line), style.lineBreakMode, room, continues, paragraph,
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
