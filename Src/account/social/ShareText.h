#pragma once
// Cutting share texts to the length the platforms take. Lengths count the
// phone's characters (UTF-16 code units); a cut never splits a character:
// a surrogate pair, a character with its combining marks or variation
// selector, and an emoji sequence joined by zero-width joiners, skin tones
// or keycaps, and a flag of two regional
// indicators, stay whole or go whole.
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <string>

class ShareText {
 public:
  // The text when it is at most `maxLength` long; otherwise its longest
  // beginning of whole characters that is at most `cutLength` long.
  static std::string cut(const std::string& text, std::size_t maxLength, std::size_t cutLength);
};
