#pragma once
// Fits laid-out text into a box as the phone draws it: lines below the box's
// height are left out, and a line that is too wide, or the last line shown
// when text was left out, is cut by its paragraph's line-break mode. The
// truncating modes leave text out where it is read, whatever its scripts and
// its paragraph's direction: at its end (the start the reader reads first is
// kept), its start or its middle; "…" stands where the text was left out, as
// a neutral character the kept text's directions order with the rest. The
// wrapping and clipping modes cut the line at the box's edge. Every line is aligned within the box after it is cut, so a
// centred line that is too wide keeps its start and never loses glyphs on
// both sides.
//
// Thread safety: plain values.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"

namespace uikit {

inline constexpr char32_t kEllipsis = U'\u2026';

struct FittedGlyph {
  uint64_t index = 0;     // UTF-16 index of the cluster; for the ellipsis, the character whose attributes it takes
  double x = 0;           // left edge from the box's left edge
  double advance = 0;
  bool ellipsis = false;  // the "…" standing for text left out
  const LineCluster* cluster = nullptr;  // the layout's cluster drawn here; none for the ellipsis
};

struct FittedLine {
  const TextLine* line = nullptr;  // the layout's line (its top and ascent place it)
  std::vector<FittedGlyph> glyphs;
};

// The lines of `layout` (made from `text`) as drawn in a box of `size`.
std::vector<FittedLine> fitLines(const NSAttributedString& text, const TextLayout& layout, CGSize size);

// The characters the fitted lines show, left to right, the ellipsis as "…",
// lines joined by "\n".
std::string fittedText(const NSAttributedString& text, const std::vector<FittedLine>& lines);

}  // namespace uikit
