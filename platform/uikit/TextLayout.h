#pragma once
// Line layout of attributed text with the toolkit's font metrics: breaks
// paragraphs into lines no wider than a container width (at spaces, and
// between CJK characters; by character when a word is longer than a line),
// stacks them with the paragraph style's spacing, and answers where each
// character sits. It stands in for both the string-drawing measurement and
// the Core Text frame the app uses to find the character under a touch.
//
// Thread safety: a value; building one reads only the shared font face.

#include <cstddef>
#include <limits>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"

namespace uikit {

struct TextLine {
  NSRange range;         // UTF-16 units, hanging spaces and the line break included
  double x = 0;          // left edge in the container: head indent plus alignment
  double indent = 0;     // head indent alone
  double width = 0;      // typographic width without hanging spaces
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double top = 0;        // top of the line box below the layout's top
  std::vector<double> carets;  // x of each caret position in range, from the line's x

  double height() const { return ascent + descent + leading; }
  // The index of the caret nearest to `x` (measured from the line's x).
  uint64_t stringIndexForPosition(double position) const;
};

// String-drawing options; only the line-fragment origin (multi-line) matters.
enum NSStringDrawingOptions : int { NSStringDrawingUsesLineFragmentOrigin = 1 };

class TextLayout {
 public:
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  // Font of text that carries none.
  static constexpr double kDefaultFontSize = 12;

  // Lays out `text` in lines no wider than `width`; at most `maxLines` lines
  // when maxLines > 0.
  TextLayout(const NSAttributedString& text, double width, size_t maxLines = 0);

  // The code point at UTF-16 index `i` and its length in units (1, or 2 for
  // a surrogate pair; a lone surrogate is one unit of its own).
  static char32_t codePointAt(const std::u16string& text, uint64_t i, uint64_t* units);
  // The code point after the one at index `i`; 0 at the end of the text.
  static char32_t codePointAfter(const std::u16string& text, uint64_t i);

  const std::vector<TextLine>& lines() const { return lines_; }
  // Widest line (head indent included) by the height of all lines.
  CGSize usedSize() const;

  // The bounding rectangle the phone's string drawing reports: multi-line
  // within size.width with the line-fragment-origin option, else one line
  // per paragraph. The height is not cut to size.height.
  static CGRect boundingRect(const NSAttributedString& text, CGSize size, int options);

  // Core Text frame of the text in a box of `frameSize`: the lines that fit
  // in its height, each with its origin on the upward y axis.
  struct FrameLine {
    CGPoint origin;
    const TextLine* line;
  };
  std::vector<FrameLine> frameLines(CGSize frameSize) const;

 private:
  void layoutParagraph(const NSAttributedString& text, uint64_t begin, uint64_t end,
                       uint64_t breakLength, double width, size_t maxLines);

  std::vector<TextLine> lines_;
  std::vector<double> spacingAfter_;  // gap below each line
};

}  // namespace uikit
