#pragma once
// Line layout of attributed text with the toolkit's font metrics: shapes
// each paragraph (TextShaper.h) in the family of its font where it starts
// (a paragraph is of one family), breaks it into lines no wider than a
// container width (where the Unicode line-breaking rules allow, as
// LineBreaker.h tells; by cluster when a word is longer than a line, never
// inside a cluster such as a flag), orders
// each line's clusters left to right by their direction, stacks the lines
// with the paragraph style's spacing, and answers where each cluster sits. It
// stands in for both the string-drawing measurement and the Core Text frame
// the app uses to find the character under a touch.
//
// A layout takes in at most kMostLaidOutUnits of its text: what lies beyond
// is left out as text below the box is, so a huge text costs bounded time
// and memory wherever it is measured or drawn.
//
// Thread safety: a value; building one reads only the shared font face and
// shaper.

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextShaper.h"

namespace uikit {

// One shaped cluster of a line, where it sits.
struct LineCluster {
  uint64_t index = 0;  // UTF-16 index of its first unit in the text
  uint64_t units = 0;
  double x = 0;        // left edge from the line's x
  double advance = 0;
  bool space = false;
  uint8_t level = 0;   // embedding level: odd levels run right to left
  const ShapedGlyph* glyphs = nullptr;  // in ems from its left edge; kept alive by the layout
  uint32_t glyphCount = 0;
};

struct TextLine {
  NSRange range;         // UTF-16 units, hanging spaces and the line break included
  double x = 0;          // left edge in the container: head indent plus alignment
  double indent = 0;     // head indent alone
  double width = 0;      // typographic width without hanging spaces
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double top = 0;        // top of the line box below the layout's top
  bool rightToLeft = false;  // the direction of the line's paragraph
  std::vector<LineCluster> clusters;  // left to right; hanging spaces last

  double height() const { return ascent + descent + leading; }
  // The index of the caret nearest to `x` (measured from the line's x): the
  // start of the cluster under it, or its end past its middle in reading
  // direction.
  uint64_t stringIndexForPosition(double position) const;
};

// String-drawing options; only the line-fragment origin (multi-line) matters.
enum NSStringDrawingOptions : int { NSStringDrawingUsesLineFragmentOrigin = 1 };

class TextLayout {
 public:
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  // UTF-16 units of a text one layout takes in: as many as one shaping.
  static constexpr uint64_t kMostLaidOutUnits = TextShaper::kMostShapedUnits;
  // Font of text that carries none.
  static constexpr double kDefaultFontSize = 12;

  // Lays out `text` in lines no wider than `width`; at most `maxLines` lines
  // when maxLines > 0.
  TextLayout(const NSAttributedString& text, double width, size_t maxLines = 0);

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

  std::vector<std::shared_ptr<const ShapedText>> shaped_;  // what the lines' clusters point into
  std::vector<TextLine> lines_;
  std::vector<double> spacingAfter_;  // gap below each line
};

}  // namespace uikit
