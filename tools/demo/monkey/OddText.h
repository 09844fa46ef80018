#pragma once
// Text a person may type that is hard on text handling: emoji sequences
// (families joined by zero-width joiners, flags, skin tones, keycaps, lone
// pieces of a sequence), right-to-left text amid left-to-right text, digits
// and direction marks, letters under heaps of combining marks, scripts side
// by side, invisible and odd spaces, and long texts of kLongTextCharacters
// characters (mixed, or one word with no place to break). One draw decides
// the whole text (a generator of the walk's kind seeded with it), so a walk
// stays one draw a step.
//
// The text is valid UTF-8 and never holds a line break of the console's
// lines ("\n", "\r") nor a NUL, so it travels as the rest of a command line.
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace monkey {

class OddText {
 public:
  // Characters (UTF-16 code units) of a long text.
  static constexpr std::size_t kLongTextCharacters = 2000;
  // Most pieces a short text joins.
  static constexpr std::size_t kMostPieces = 12;
  // Most combining marks heaped on one letter.
  static constexpr std::size_t kMostMarks = 16;

  enum class Kind { Emoji, RightToLeft, Combining, Scripts, Invisible, Long, Count };

  static std::string make(std::uint32_t draw);
  // The kind `make` gives for this draw.
  static Kind kindOf(std::uint32_t draw);
};

}  // namespace monkey
