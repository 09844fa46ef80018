#include "Src/core/data/ValueReading.h"

#include <cctype>
#include <limits>

#include "platform/foundation/JSONSerialization.h"

using foundation::Value;

namespace {

// Position after leading spaces and one optional sign; `negative` tells
// whether that sign was "-".
std::size_t skipSpacesAndSign(std::string_view s, bool& negative) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  return i;
}

std::int64_t leadingInteger(std::string_view s) {
  bool negative = false;
  std::size_t i = skipSpacesAndSign(s, negative);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    int digit = s[i] - '0';
    if (magnitude > (kMax - digit) / 10) {
      return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    }
    magnitude = magnitude * 10 + digit;
  }
  return negative ? -magnitude : magnitude;
}

bool textFlag(std::string_view s) {
  bool negative = false;
  std::size_t i = skipSpacesAndSign(s, negative);
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  char c = s[i];
  return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

std::int32_t clampTo32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string ValueReading::text(const Value& value) {
  if (value.isString() || value.isNumber()) return value.stringValue();
  return {};
}

std::int64_t ValueReading::integer64(const Value& value) {
  if (value.isString()) return leadingInteger(value.stringValue());
  if (value.isNumber()) return value.longLongValue();
  return 0;
}

std::int32_t ValueReading::integer(const Value& value) { return clampTo32(integer64(value)); }

bool ValueReading::flag(const Value& value) {
  if (value.isString()) return textFlag(value.stringValue());
  if (value.isNumber()) return value.doubleValue() != 0;
  return false;
}

std::string ValueReading::text(const Value& dictionary, std::string_view key) {
  return text(dictionary.objectForKey(key));
}

std::string ValueReading::textForm(const Value& dictionary, std::string_view key) {
  if (!dictionary.containsKey(key)) return "(null)";
  const Value& value = dictionary.objectForKey(key);
  if (value.isNull()) return "<null>";
  if (value.isString() || value.isNumber()) return value.stringValue();
  return foundation::JSONSerialization::dataWithJSONObject(value).text;
}

std::int32_t ValueReading::integer(const Value& dictionary, std::string_view key) {
  return integer(dictionary.objectForKey(key));
}

std::int64_t ValueReading::integer64(const Value& dictionary, std::string_view key) {
  return integer64(dictionary.objectForKey(key));
}

bool ValueReading::flag(const Value& dictionary, std::string_view key) {
  return flag(dictionary.objectForKey(key));
}

bool ValueReading::hasCharacters(const Value& value) {
  return value.isString() && value.count() > 0;
}
