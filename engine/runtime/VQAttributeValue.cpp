/*
 * Builds tagged values from C++ types and hands them to SQLite. Every scalar is turned into text
 * once, when it is constructed or set, and the type code remembers its kind. Binding reads that
 * text back as the number the code calls for, so text and code must always change together. Lists
 * live in a separate member and cannot be bound.
 */
#include "engine/runtime/VQAttributeValue.h"

#include <sqlite3.h>

namespace velquo {

VQAttributeValue::VQAttributeValue() : type_(kNull) {}
VQAttributeValue::VQAttributeValue(bool value) : VQAttributeValue(value ? "1" : "0", kBool) {}
VQAttributeValue::VQAttributeValue(int value) : VQAttributeValue(VQUtils::toString(value), kInt) {}
VQAttributeValue::VQAttributeValue(unsigned int value) : VQAttributeValue(VQUtils::toString(value), kUInt) {}
VQAttributeValue::VQAttributeValue(int64_t value) : VQAttributeValue(VQUtils::toString(value), kInt64) {}
VQAttributeValue::VQAttributeValue(float value) : VQAttributeValue(VQUtils::toString(value), kFloat) {}
VQAttributeValue::VQAttributeValue(double value) : VQAttributeValue(VQUtils::toString(value), kDouble) {}
VQAttributeValue::VQAttributeValue(const std::string& value) : VQAttributeValue(value, kString) {}
// The pointer must not be null, because a std::string is built from it.
VQAttributeValue::VQAttributeValue(const char* value) : VQAttributeValue(std::string(value), kString) {}
VQAttributeValue::VQAttributeValue(const VQJsonString& value) : VQAttributeValue(value.value(), kJsonString) {}

// A named factory instead of a constructor, which keeps the 64-bit unsigned code apart from the
// overloads.
VQAttributeValue VQAttributeValue::fromUInt64(uint64_t value) {
  return VQAttributeValue(VQUtils::toString(value), kUInt64);
}

VQAttributeValue VQAttributeValue::fromStringList(const std::vector<std::string>& list) {
  // The text stays empty; the elements are reachable only through list() and writeJson.
  VQAttributeValue value(std::string(), kStringList);
  value.list_ = list;
  return value;
}

// The text arrives by value, so a value can be set from its own stringValue() without reading a
// string that is being overwritten.
void VQAttributeValue::set(std::string text, int32_t type) {
  type_ = type;
  text_ = std::move(text);
}

void VQAttributeValue::setValue(bool value) { set(value ? "1" : "0", kBool); }
void VQAttributeValue::setValue(int value) { set(VQUtils::toString(value), kInt); }
void VQAttributeValue::setValue(unsigned int value) { set(VQUtils::toString(value), kUInt); }
void VQAttributeValue::setValue(int64_t value) { set(VQUtils::toString(value), kInt64); }
void VQAttributeValue::setValue(float value) { set(VQUtils::toString(value), kFloat); }
void VQAttributeValue::setValue(double value) { set(VQUtils::toString(value), kDouble); }
void VQAttributeValue::setValue(const std::string& value) { set(value, kString); }
void VQAttributeValue::setValue(const char* value) { set(value, kString); }
void VQAttributeValue::setValue(const VQJsonString& value) { set(value.value(), kJsonString); }

bool VQAttributeValue::bindToStatement(sqlite3_stmt* statement, int position) const {
  if (statement == nullptr) return false;
  int rc;
  // The code, not the look of the text, picks the SQLite type: the text "1" binds as an integer
  // under kInt and as text under kString.
  switch (type_) {
    case kBool:
      rc = sqlite3_bind_int(statement, position, boolValue() ? 1 : 0);
      break;
    case kInt8:
    case kUInt8:
    case kInt16:
    case kUInt16:
    case kInt:
      rc = sqlite3_bind_int(statement, position, intValue());
      break;
    case kUInt:
      // 64-bit so values above 2147483647 keep their value.
      rc = sqlite3_bind_int64(statement, position, static_cast<sqlite3_int64>(uintValue()));
      break;
    case kInt64:
    case kUInt64:
      rc = sqlite3_bind_int64(statement, position, int64Value());
      break;
    case kFloat:
    case kDouble:
      // A kFloat is also read back from its decimal text as a double, not widened from a float.
      rc = sqlite3_bind_double(statement, position, doubleValue());
      break;
    // An empty text binds as an empty string, not as NULL, since data() never returns a null
    // pointer.
    case kString:
    case kJsonString:
      // SQLite takes its own copy of every byte, embedded NULs included.
      rc = sqlite3_bind_text64(statement, position, text_.data(), text_.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case kNull:
      rc = sqlite3_bind_null(statement, position);
      break;
    default:
      // Lists end here too, as an SQLite parameter holds a single value.
      return false;
  }
  return rc == SQLITE_OK;
}

}  // namespace velquo
