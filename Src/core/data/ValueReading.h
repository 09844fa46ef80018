#pragma once
// The readings the models apply to server reply values, whatever kind the
// server sent:
//  - text: a string as it is, a number as its decimal text, anything else
//    (absent, null, array, dictionary) the empty text;
//  - text form: like text, but an absent value gives "(null)" and a null
//    "<null>", as the general object format writes them;
//  - integer: a number's value, or the leading decimal digits of a text after
//    optional spaces and a sign; 0 for anything else;
//  - flag: a number is true when non-zero; a text when, after optional spaces,
//    a sign and leading zeros, it starts with 1-9, "Y", "y", "T" or "t".
// The integer and flag readings are foundation::Value's own, which follow
// Foundation's string and number classes. Nothing here fails on a value of
// the wrong kind.
//
// Thread safety: stateless.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class ValueReading {
 public:
  static std::string text(const foundation::Value& value);
  static std::int32_t integer(const foundation::Value& value);
  static std::int64_t integer64(const foundation::Value& value);
  static bool flag(const foundation::Value& value);

  // The same readings of `dictionary`'s entry under `key`.
  static std::string text(const foundation::Value& dictionary, std::string_view key);
  static std::string textForm(const foundation::Value& dictionary, std::string_view key);
  static std::int32_t integer(const foundation::Value& dictionary, std::string_view key);
  static std::int64_t integer64(const foundation::Value& dictionary, std::string_view key);
  static bool flag(const foundation::Value& dictionary, std::string_view key);

  // True when the value is a text with at least one character: the test
  // that decides whether an identifier is present.
  static bool hasCharacters(const foundation::Value& value);
};

// Builds a model array from a reply value: each element of `input`, in
// order, goes through `convert`; null results are left out. An input that is
// not an array (absent, null, text, number, dictionary) gives an empty array.
template <class T, class Convert>
std::vector<std::shared_ptr<T>> convertValueArray(const foundation::Value& input, Convert convert) {
  std::vector<std::shared_ptr<T>> result;
  for (const foundation::Value& element : input.arrayValue()) {
    if (std::shared_ptr<T> item = convert(element)) result.push_back(std::move(item));
  }
  return result;
}
