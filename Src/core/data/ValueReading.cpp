/*
 * Implements the lenient readings the models share: the forms taking a key look the entry up and
 * hand it to the form taking a value, so each rule sits in one place. textForm is the exception,
 * since it must tell an absent key from a null entry.
 */
#include "Src/core/data/ValueReading.h"

#include "platform/foundation/JSONSerialization.h"

using foundation::Value;

std::string ValueReading::text(const Value& value) {
  if (value.isString() || value.isNumber()) return value.stringValue();
  return {};
}

// Foundation's own readings of texts and numbers; other kinds read as 0/false.
std::int64_t ValueReading::integer64(const Value& value) { return value.longLongValue(); }

std::int32_t ValueReading::integer(const Value& value) { return value.intValue(); }

bool ValueReading::flag(const Value& value) { return value.boolValue(); }

std::string ValueReading::text(const Value& dictionary, std::string_view key) {
  return text(dictionary.objectForKey(key));
}

std::string ValueReading::textForm(const Value& dictionary, std::string_view key) {
  // Tested before the lookup, because the plain text reading makes absent and null alike.
  if (!dictionary.containsKey(key)) return "(null)";
  const Value& value = dictionary.objectForKey(key);
  if (value.isNull()) return "<null>";
  if (value.isString() || value.isNumber()) return value.stringValue();
  // Arrays and dictionaries become their JSON text, where text() would give an empty one.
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
  // Numbers fail this test, and a text of one space passes it.
  return value.isString() && value.count() > 0;
}
