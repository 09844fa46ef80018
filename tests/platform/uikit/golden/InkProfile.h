#pragma once
// Two drawings of one line compared by where their ink falls: each
// picture's column profile (how much ink each column holds, across its
// inked columns only, averaged into a fixed number of columns) and the
// Pearson correlation of two profiles. Two drawings of the same glyphs in
// the same order correlate near 1 whatever their offsets; the same glyphs
// in another order, or drawn on top of each other, do not.
//
// Thread safety: plain functions of their arguments.

#include <cstdint>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"

namespace screens {

// Columns a drawing's inked width is averaged into before comparing.
inline constexpr int kProfileColumns = 96;
// An opaque white pixel (RGBA), the background of a page.
inline constexpr std::uint32_t kWhiteBackground = 0xffffffffu;

// The ink of each column: how far its pixels' colours are from `background`
// (RGBA), summed over the channels.
std::vector<double> columnProfile(const uikit::UIImage& image, std::uint32_t background = kWhiteBackground);
// The same over the rows [top, bottom) alone: one line of a drawing of several.
std::vector<double> columnProfile(const uikit::UIImage& image, int top, int bottom,
                                  std::uint32_t background = kWhiteBackground);

// The profile of a text as a label of that size draws it (at scale 1, every
// line it holds) over an opaque `background` (RGBA): two texts compared as a
// person reads them.
std::vector<double> textProfile(const uikit::NSAttributedString& text, const uikit::CGSize& size,
                                std::uint32_t background);

// The Pearson correlation of two profiles (0 when either is flat).
double correlation(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace screens
