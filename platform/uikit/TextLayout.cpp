#include "platform/uikit/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/TextAttachmentSize.h"

namespace uikit {
namespace {

constexpr double kEpsilon = 1e-9;
constexpr int kTabWidthInSpaces = 4;

struct Glyph {
  uint64_t index;   // UTF-16 index
  uint64_t units;   // UTF-16 units (1 or 2)
  double advance;
  bool space;
  bool breakBefore;
  bool breakAfter;
};

bool isParagraphBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

// CJK scripts, full-width forms and pictographs allow a break on either side.
bool isIdeographic(char32_t cp) { return cp >= 0x2E80; }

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
double advanceAt(const NSAttributedString& text, uint64_t index, char32_t cp, char32_t next) {
  const NSTextAttachmentPtr attachment = text.attributesAtIndex(index).attachment;
  if (attachment) return attachmentDisplaySize(*attachment).width;
  const UIFontPtr font = fontAt(text, index);
  return cp == U'\t' ? font->advance(U' ') * kTabWidthInSpaces : font->advance(cp, next);
}

std::vector<Glyph> shape(const NSAttributedString& text, uint64_t begin, uint64_t end) {
  std::vector<Glyph> glyphs;
  const std::u16string& s = text.utf16();
  for (uint64_t i = begin; i < end;) {
    uint64_t units = 1;
    const char32_t cp = TextLayout::codePointAt(s, i, &units);
    const bool space = cp == U' ' || cp == U'\t';
    const double advance = advanceAt(text, i, cp, TextLayout::codePointAfter(s, i));
    const bool ideo = isIdeographic(cp);
    glyphs.push_back({i, units, advance, space, ideo, space || ideo || cp == U'-'});
    i += units;
  }
  return glyphs;
}

}  // namespace

char32_t TextLayout::codePointAt(const std::u16string& s, uint64_t i, uint64_t* units) {
  const char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    *units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  *units = 1;
  return c;
}

char32_t TextLayout::codePointAfter(const std::u16string& s, uint64_t i) {
  uint64_t units = 1;
  codePointAt(s, i, &units);
  if (i + units >= s.size()) return 0;
  return codePointAt(s, i + units, &units);
}

uint64_t TextLine::stringIndexForPosition(double position) const {
  // Each glyph spans the caret positions from its first unit to the next
  // position further right (a surrogate pair shares one glyph).
  size_t i = 0;
  while (i + 1 < carets.size()) {
    size_t next = i + 1;
    while (next + 1 < carets.size() && carets[next] <= carets[i]) ++next;
    if (carets[next] <= carets[i]) break;  // only zero-width units remain
    if (position < (carets[i] + carets[next]) / 2) return range.location + i;
    if (position < carets[next]) return range.location + next;
    i = next;
  }
  return range.location + i;
}

TextLayout::TextLayout(const NSAttributedString& text, double width, size_t maxLines) {
  const std::u16string& s = text.utf16();
  uint64_t begin = 0;
  while (begin < s.size() && (maxLines == 0 || lines_.size() < maxLines)) {
    uint64_t end = begin;
    while (end < s.size() && !isParagraphBreak(s[end])) ++end;
    uint64_t breakLength = 0;
    if (end < s.size()) breakLength = (s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ? 2 : 1;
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
  const uint64_t styleIndex = begin < text.length() ? begin : (begin > 0 ? begin - 1 : 0);
  const NSParagraphStyle style = styleAt(text, styleIndex);
  const bool wordWrap = style.lineBreakMode != NSLineBreakMode::ByCharWrapping;
  const std::vector<Glyph> glyphs = shape(text, begin, end);
  const size_t n = glyphs.size();
  size_t start = 0;
  bool firstLine = true;
  do {
    if (maxLines > 0 && lines_.size() >= maxLines) return;
    const double indent = firstLine ? style.firstLineHeadIndent : 0;
    const double available = width - indent;
    double pen = 0;
    size_t lastBreak = 0;
    size_t k = start;
    for (; k < n; ++k) {
      const Glyph& g = glyphs[k];
      if (k > start && !g.space && pen + g.advance > available + kEpsilon) break;
      if (k > start && g.breakBefore) lastBreak = k;
      pen += g.advance;
      if (g.breakAfter) lastBreak = k + 1;
    }
    size_t stop = k;
    if (k < n && wordWrap && lastBreak > start) stop = lastBreak;
    while (stop < n && glyphs[stop].space) ++stop;

    TextLine line;
    line.indent = indent;
    const uint64_t from = start < n ? glyphs[start].index : begin + (end - begin);
    const uint64_t to = stop < n ? glyphs[stop].index : end + breakLength;
    line.range = {from, to - from};
    line.carets.assign(line.range.length + 1, 0);
    double x = 0;
    double visible = 0;
    const UIFontPtr lineFont = fontAt(text, from < text.length() ? from : styleIndex);
    line.ascent = lineFont->ascender();
    line.descent = lineFont->descender();
    line.leading = lineFont->leading();
    for (size_t g = start; g < stop; ++g) {
      const UIFontPtr font = fontAt(text, glyphs[g].index);
      line.ascent = std::max(line.ascent, font->ascender());
      line.descent = std::max(line.descent, font->descender());
      line.leading = std::max(line.leading, font->leading());
      const uint64_t at = glyphs[g].index - from;
      for (uint64_t u = 0; u < glyphs[g].units; ++u) line.carets[at + u] = x;
      x += glyphs[g].advance;
      line.carets[at + glyphs[g].units] = x;
      if (!glyphs[g].space) visible = x;
    }
    for (uint64_t u = (stop < n ? glyphs[stop].index : end) - from; u <= line.range.length; ++u) {
      line.carets[u] = x;
    }
    line.width = visible;
    double alignment = 0;
    if (std::isfinite(available)) {
      if (style.alignment == NSTextAlignment::Center) alignment = (available - visible) / 2;
      if (style.alignment == NSTextAlignment::Right) alignment = available - visible;
    }
    line.x = indent + alignment;
    const bool lastOfParagraph = stop >= n;
    lines_.push_back(std::move(line));
    spacingAfter_.push_back(style.lineSpacing + (lastOfParagraph ? style.paragraphSpacing : 0));
    start = stop;
    firstLine = false;
  } while (start < n);
}

CGSize TextLayout::usedSize() const {
  if (lines_.empty()) return {0, 0};
  double width = 0;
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
    result.push_back({{line.x, frameSize.height - line.top - line.ascent}, &line});
  }
  return result;
}

}  // namespace uikit
