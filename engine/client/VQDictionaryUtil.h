#pragma once
// VQDictionaryUtil: typed reads from server or stored dictionaries that
// tolerate missing and null values (and values of another kind, read as 0 or
// the empty text).
//
// Thread safety: stateless; callable from any thread.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace vqsdk {

class VQDictionaryUtil {
 public:
  // A text unchanged; a number as its decimal text; anything else "".
  static std::string safeStringValueForKey(const foundation::Value& dictionary, const std::string& key);
  static int64_t safeIntegerValueForKey(const foundation::Value& dictionary, const std::string& key);
  static int32_t safeIntValueForKey(const foundation::Value& dictionary, const std::string& key);
  static int64_t safeLongLongValueForKey(const foundation::Value& dictionary, const std::string& key);
  static double safeDoubleValueForKey(const foundation::Value& dictionary, const std::string& key);
  // The value itself; null when missing or null.
  static foundation::Value safeObjectForKey(const foundation::Value& dictionary, const std::string& key);
};

}  // namespace vqsdk
