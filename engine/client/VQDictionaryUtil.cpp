/*
 * Reads typed fields out of a dictionary value by key. The text and number readers share one
 * filter, which swaps a value that is neither a number nor a text for the null value before
 * converting it. safeObjectForKey skips that filter and hands back what the lookup gave,
 * containers included.
 */
#include "engine/client/VQDictionaryUtil.h"

namespace vqsdk {

namespace {

// Numbers and numeric texts read as numbers; containers and null as 0.
const foundation::Value& scalar(const foundation::Value& dictionary, const std::string& key) {
  const foundation::Value& value = dictionary.objectForKey(key);
  // A container under the key is replaced here, so the conversions in the callers never see one.
  return value.isNumber() || value.isString() ? value : foundation::Value::null();
}

}  // namespace

std::string VQDictionaryUtil::safeStringValueForKey(const foundation::Value& dictionary, const std::string& key) {
  return scalar(dictionary, key).stringValue();
}

int64_t VQDictionaryUtil::safeIntegerValueForKey(const foundation::Value& dictionary, const std::string& key) {
  return scalar(dictionary, key).integerValue();
}

int32_t VQDictionaryUtil::safeIntValueForKey(const foundation::Value& dictionary, const std::string& key) {
  return scalar(dictionary, key).intValue();
}

int64_t VQDictionaryUtil::safeLongLongValueForKey(const foundation::Value& dictionary, const std::string& key) {
  return scalar(dictionary, key).longLongValue();
}

double VQDictionaryUtil::safeDoubleValueForKey(const foundation::Value& dictionary, const std::string& key) {
  return scalar(dictionary, key).doubleValue();
}

foundation::Value VQDictionaryUtil::safeObjectForKey(const foundation::Value& dictionary, const std::string& key) {
  return dictionary.objectForKey(key);
}

}  // namespace vqsdk
