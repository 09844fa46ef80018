#pragma once
// Shapes text as the phone does before it is measured or drawn. FriBidi
// gives each character its direction (its embedding level in the paragraph,
// whose own direction its first strong character sets; BidiLevels.h); the
// paragraph splits into runs of one face (FontFace's choice in the family
// the text is shaped in), one level and
// one script (ScriptRuns.h); HarfBuzz shapes each run with its face, its
// script and the language likely written in it, so emoji sequences (flags, families, skin tones,
// keycaps) become one picture and joined scripts (Arabic) take their joined
// forms. The result is the paragraph's clusters in logical order (the
// smallest pieces a line may not split), each with its advance, its glyphs
// and whether a line may break before it (LineBreaker.h); lines order them
// left to right by their levels. A character that belongs to the one before
// it (a mark, a joiner, a skin tone) is shaped in that one's face when the
// face has it.
//
// Metrics are in ems, so one shaping serves every point size. Left-to-right
// runs of the text faces are shaped without kerning and ligatures, so Latin
// and CJK text keeps the advances of its characters alone (which is what
// screens are laid out by); emoji and right-to-left runs take every feature
// of their face. A character no face has is drawn as the missing-glyph box
// FontFace gives it. Control characters, and characters that never show
// without a character before them, are clusters of their own without
// glyphs, as wide as FontFace measures them.
//
// A paragraph is shaped as far as kMostShapedUnits, so shaping costs bounded
// time and memory; shaped paragraphs are cached by their text and family, up to
// kMostCachedUnits.
//
// Thread safety: all members may be called from any thread (one mutex)
// until the process exits, when HarfBuzz frees its languages; the toolkit
// shapes on the main thread only (UIView.h).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uikit/FontFamily.h"
#include "platform/uikit/LineBreaker.h"

namespace uikit {

struct ShapedGlyph {
  int face = 0;        // index into FontFace's chain
  unsigned index = 0;  // glyph of that face
  double x = 0;        // from the cluster's left edge, in ems
  double y = 0;        // up from the baseline, in ems
};

struct ShapedCluster {
  uint64_t index = 0;  // UTF-16 index of its first unit, from the paragraph's start
  uint64_t units = 0;  // UTF-16 units it covers
  char32_t first = 0;  // its first code point
  double advance = 0;  // in ems
  uint8_t level = 0;   // embedding level: odd levels run right to left
  uint32_t glyph = 0;  // its first glyph in ShapedText::glyphs, left to right
  uint32_t glyphCount = 0;
  bool breakBefore = false;  // a line may break before it
};

struct ShapedText {
  std::vector<ShapedCluster> clusters;
  std::vector<ShapedGlyph> glyphs;
  bool rightToLeft = false;  // the paragraph's own direction
};

class TextShaper {
 public:
  // UTF-16 units of one paragraph that are shaped: far more than a screen shows.
  static constexpr uint64_t kMostShapedUnits = 20000;
  // UTF-16 units of shaped paragraphs kept for reuse; the cache starts over
  // when it would hold more.
  static constexpr size_t kMostCachedUnits = size_t{1} << 16;

  static TextShaper& shared();

  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // The paragraph [begin, end) of `text` (no paragraph break inside), as far
  // as kMostShapedUnits from `begin` (not splitting a surrogate pair), in `family`.
  std::shared_ptr<const ShapedText> shape(const std::u16string& text, uint64_t begin, uint64_t end,
                                          FontFamily family = FontFamily::System);
  // The advance in ems of `text` on one line in `family`, shaped
  // kMostShapedUnits at a time.
  double advance(const std::u16string& text, FontFamily family = FontFamily::System);
  // Where a shaping of [begin, end) of `text` ends: at most kMostShapedUnits
  // on, not splitting a surrogate pair.
  static uint64_t shapedEnd(const std::u16string& text, uint64_t begin, uint64_t end);

 private:
  TextShaper() = default;
  ~TextShaper();

  ShapedText shapeParagraph(const std::u16string& paragraph, FontFamily family);
  void* fontOf(int face);  // hb_font_t, made once for each face

  std::mutex mutex_;
  LineBreaker lineBreaker_;
  std::map<int, void*> fonts_;  // by face
  // By family, then by text.
  std::array<std::unordered_map<std::u16string, std::shared_ptr<const ShapedText>>, kFontFamilyCount> cache_;
  size_t cachedUnits_ = 0;
};

}  // namespace uikit
