/*
 * Tries a number's text as signed 64-bit, then unsigned, then double, so an integer keeps all its
 * digits while it fits 64 bits.
 */
#include "platform/foundation/JSONNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace foundation {

std::optional<JSONNumber> JSONNumber::fromText(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  JSONNumber number;
  if (text.find_first_of(".eEnNiI") == std::string_view::npos) {
    if (auto [end, ec] = std::from_chars(first, last, number.int64Value); ec == std::errc() && end == last) {
      number.kind = Kind::Int64;
      return number;
    }
    // 9223372036854775808 is one past the signed range and lands here; 18446744073709551616 and
    // -9223372036854775809 fail here too and become doubles.
    if (auto [end, ec] = std::from_chars(first, last, number.uint64Value); ec == std::errc() && end == last) {
      number.kind = Kind::UInt64;
      return number;
    }
  }
  number.kind = Kind::Double;
  const auto [end, ec] = std::from_chars(first, last, number.doubleValue);
  if (ec == std::errc::result_out_of_range) {
    // strtod gives the signed zero of an underflow and infinity past the top.
    number.doubleValue = std::strtod(std::string(text).c_str(), nullptr);
    // 1e400 ends here, while the text "Infinity" parses without a range error and is kept.
    if (std::isinf(number.doubleValue)) return std::nullopt;
  } else if (ec != std::errc() || end != last) {
    return std::nullopt;
  }
  return number;
}

}  // namespace foundation
