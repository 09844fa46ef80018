#pragma once
// The value of one JSON number text, converted exactly: integers stay
// integers (signed when they fit, unsigned above 2^63 - 1), anything else,
// or an integer too large for 64 bits, is a double. A number too small for
// a double reads as zero with its sign; one too large for it has no value,
// which JSON readers report as a parse error, so no infinity ever reaches a
// value read from JSON text (and so none reaches a JSON writer).
//
// The texts "NaN", "Infinity" and "-Infinity" read as those doubles, for the
// readers that accept them.
//
// Thread safety: stateless; callable from any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace foundation {

struct JSONNumber {
  enum class Kind { Int64, UInt64, Double };
  Kind kind = Kind::Int64;
  std::int64_t int64Value = 0;
  std::uint64_t uint64Value = 0;
  double doubleValue = 0;

  static std::optional<JSONNumber> fromText(std::string_view text);
};

}  // namespace foundation
