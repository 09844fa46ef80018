#pragma once
// Small text and byte helpers: MD5 text digests, secure random numbers,
// whole-text regular-expression matches and UTF-16 counting for texts the
// phone measures in UTF-16 code units.
//
// UTF-8 input that is not valid counts each bad byte as one U+FFFD.
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace foundation {

// Work limit (ICU time-limit steps) for one regular-expression match; a
// match that needs more answers false instead of running away.
inline constexpr std::int32_t kRegexTimeLimit = 1000;
// Backtracking memory one match may use, in kilobytes.
inline constexpr std::int32_t kRegexStackLimitKB = 8192;

class Digest {
 public:
  // 32 lower-case hexadecimal digits of the MD5 of the bytes.
  static std::string md5(std::string_view bytes);
};

class SecureRandom {
 public:
  // Bytes from the system's cryptographic random source.
  static Data bytes(std::size_t count);
  static std::uint32_t uint32();
};

class RegularExpression {
 public:
  // True when the pattern (ICU syntax) matches the whole text. An invalid
  // pattern or a match past its work limit answers false.
  static bool wholeMatch(std::string_view pattern, std::string_view text);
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
