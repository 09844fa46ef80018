#pragma once
// The bidirectional algorithm, as the toolkit's text applies it: FriBidi
// gives each character of a paragraph its embedding level (brackets
// paired, isolates kept apart), and a line shows its pieces in the order
// their levels give (rule L2). Odd levels run right to left.
//
// Text from strangers may hold any sequence of explicit direction controls
// (embeddings, overrides, isolates and their closers). Before a paragraph
// reaches the library, bidiGuarded applies the algorithm's explicit rules
// (X1-X8) itself: the controls the algorithm ignores (past its depth of
// kMostBidiDepth, closers with nothing open, isolates that overflowed and
// their closers) become neutrals of the same kind the algorithm makes of
// them, a first-strong isolate becomes the isolate its text gives, and the
// paragraph's direction is resolved (P2-P3), so the library never reaches
// its overflow paths and the levels are the ones the algorithm gives. The
// library is called once for each paragraph (a paragraph separator ends
// one), as the algorithm treats each alone.
//
// Thread safety: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uikit {

// The deepest explicit embedding level the algorithm opens (its max_depth).
constexpr uint8_t kMostBidiDepth = 125;

enum class BidiDirection {
  Natural,  // the paragraph's first strong character decides; left to right when it has none
  LeftToRight,
  RightToLeft,
};

struct BidiParagraph {
  std::vector<uint8_t> levels;  // one for each code point
  bool rightToLeft = false;     // the (first) paragraph's own direction
};

// The embedding levels of the code points of one paragraph, or of several
// that paragraph separators end, each in `direction`.
BidiParagraph bidiParagraph(const std::vector<char32_t>& points, BidiDirection direction);

// What bidiParagraph hands the library for one paragraph: as many code
// points as `points`, the ignored controls neutralised (an embedding,
// override or closer the algorithm removes becomes a word joiner, an
// isolate or isolate closer it leaves without effect a space), each
// first-strong isolate the left-to-right or right-to-left one its text
// gives; and the paragraph's direction.
struct BidiGuarded {
  std::vector<char32_t> points;
  bool rightToLeft = false;
};
BidiGuarded bidiGuarded(const std::vector<char32_t>& points, BidiDirection direction);

// Whether `c` runs right to left or may turn what follows it so: a
// right-to-left letter or mark, an Arabic number (whose class turns the
// spaces between two of them right to left), or a control that opens a
// right-to-left embedding, override or isolate, or a first-strong
// isolate. A text with none of them shows left to right throughout.
bool bidiMayRunRightToLeft(char32_t c);

// The positions of `levels` in the order they show, left to right: each run
// at a level or above reversed, from the highest level down to the lowest
// odd one.
std::vector<std::size_t> bidiVisualOrder(const std::vector<uint8_t>& levels);

}  // namespace uikit
