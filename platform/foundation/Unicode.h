#pragma once
// UTF-8 decoding and UTF-16 counting. The phone measures and cuts texts in
// UTF-16 code units; these helpers do the same on UTF-8 strings.
//
// Input that is not valid UTF-8 reads each bad byte, and each encoded
// surrogate, as one U+FFFD.
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

class UTF8 {
 public:
  // The code point starting at byte `index` (< text.size()); `size` is set
  // to the bytes it takes.
  static char32_t decode(std::string_view text, std::size_t index, std::size_t& size);
  static void append(std::string& out, char32_t codePoint);
  static bool isValid(std::string_view text);
  // The text with every invalid byte (including encoded surrogates) replaced
  // by U+FFFD.
  static std::string sanitized(std::string_view text);
  // The text's code points, in order; `starts`, when given, gets the byte
  // each of them starts at.
  static std::vector<char32_t> codePoints(std::string_view text, std::vector<std::size_t>* starts = nullptr);
};

class UTF16 {
 public:
  static std::u16string fromUTF8(std::string_view text);
  static std::string toUTF8(std::u16string_view text);
  // Length of the text in UTF-16 code units.
  static std::size_t length(std::string_view text);
  // The text up to `units` UTF-16 code units; a cut inside a surrogate pair
  // moves before the pair.
  static std::string prefix(std::string_view text, std::size_t units);
  // The units [location, location + length) clipped to the text. A pair
  // split at the front is kept whole; a pair split at the back is left out.
  static std::string substring(std::string_view text, std::size_t location, std::size_t length);
};

}  // namespace foundation
