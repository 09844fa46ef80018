#pragma once
// JSON text to and from Value, through RapidJSON.
//
// Parsing: integers stay integers (Int64, or UInt64 above 2^63 - 1), other
// numbers are Double at full precision, true/false are Bool numbers. A number
// too large for a double (1e400, 10e308) is an error; one too small for it
// reads as zero. So every parsed value can be written back. Any
// top-level value is accepted. Malformed text, invalid UTF-8 or nesting deeper
// than kMaxJSONDepth gives an error result, never a crash; a lone surrogate
// escape reads as U+FFFD.
//
// Writing: compact or pretty (4-space indent); dictionary keys are always
// written in sorted order. Data values, NaN, infinities and strings that are
// not valid UTF-8 cannot be written and give an error result.
//
// Thread safety: stateless; callable from any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

struct JSONResult {
  Value value;        // null on error
  std::string error;  // empty on success; else what went wrong and where
  bool ok() const { return error.empty(); }
};

struct JSONText {
  std::string text;   // empty on error
  std::string error;
  bool ok() const { return error.empty(); }
};

class JSONSerialization {
 public:
  enum class Writing { Compact, PrettyPrinted };

  static JSONResult JSONObjectWithData(std::string_view text);
  static JSONText dataWithJSONObject(const Value& value, Writing style = Writing::Compact);
};

}  // namespace foundation
