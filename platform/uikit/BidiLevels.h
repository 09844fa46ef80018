#pragma once
// The bidirectional algorithm, as the toolkit's text and the page engine's
// lines both apply it: FriBidi gives each character of a paragraph its
// embedding level (brackets paired, isolates kept apart), and a line shows
// its pieces in the order their levels give (rule L2). Odd levels run right
// to left. One copy of the rules serves both, so a page orders a line as a
// label does.
//
// Thread safety: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uikit {

enum class BidiDirection {
  Natural,  // the paragraph's first strong character decides; left to right when it has none
  LeftToRight,
  RightToLeft,
};

struct BidiParagraph {
  std::vector<uint8_t> levels;  // one for each code point
  bool rightToLeft = false;     // the paragraph's own direction
};

// The embedding levels of one paragraph's code points.
BidiParagraph bidiParagraph(const std::vector<char32_t>& points, BidiDirection direction);

// The positions of `levels` in the order they show, left to right: each run
// at a level or above reversed, from the highest level down to the lowest
// odd one.
std::vector<std::size_t> bidiVisualOrder(const std::vector<uint8_t>& levels);

}  // namespace uikit
