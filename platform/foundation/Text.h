#pragma once
// Small text and byte helpers: MD5 text digests, secure random numbers and
// whole-text regular-expression matches (UTF-16 counting: Unicode.h).
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Value.h"

namespace foundation {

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
}  // namespace foundation
