#pragma once
// VQAttributeValue: the engine's tagged value (boolean, integers, floating
// point, text, JSON text, list of texts, null), held as its text form plus a
// type code. It writes itself into a RapidJSON writer and binds itself to an
// SQLite statement parameter by kind. Floating point values keep the shortest
// text that reads back to the same number, so nothing is lost in JSON or SQL;
// unsigned values above 2147483647 bind as 64-bit integers.
//
// Thread safety: a plain value with no lock; one value must not be written
// and read at the same time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/VQJsonString.h"
#include "engine/runtime/VQUtils.h"

struct sqlite3_stmt;

namespace velquo {

class VQAttributeValue {
 public:
  enum Type : int32_t {
    kBool = 0,
    kInt8 = 1,
    kUInt8 = 2,
    kInt16 = 3,
    kUInt16 = 4,
    kInt = 5,
    kUInt = 6,
    kInt64 = 7,
    kUInt64 = 8,
    kFloat = 9,
    kDouble = 10,
    kString = 11,
    kStringList = 12,
    kJsonString = 13,
    kNull = 14,
  };

  // A null value (code 14).
  VQAttributeValue();
  explicit VQAttributeValue(bool value);
  explicit VQAttributeValue(int value);
  explicit VQAttributeValue(unsigned int value);
  explicit VQAttributeValue(int64_t value);
  explicit VQAttributeValue(float value);
  explicit VQAttributeValue(double value);
  explicit VQAttributeValue(const std::string& value);
  explicit VQAttributeValue(const char* value);
  explicit VQAttributeValue(const VQJsonString& value);

  // Kinds without a constructor of their own.
  static VQAttributeValue fromUInt64(uint64_t value);
  static VQAttributeValue fromStringList(const std::vector<std::string>& list);

  int32_t type() const { return type_; }
  const std::vector<std::string>& list() const { return list_; }

  bool isBool() const { return type_ == kBool; }
  bool isInt() const { return type_ == kInt; }
  bool isUInt() const { return type_ == kUInt; }
  bool isInt64() const { return type_ == kInt64; }
  bool isFloat() const { return type_ == kFloat; }
  bool isDouble() const { return type_ == kDouble; }
  bool isString() const { return type_ == kString; }
  bool isJsonString() const { return type_ == kJsonString; }

  // Each sets its kind's code and replaces the text; the list is kept.
  void setValue(bool value);
  void setValue(int value);
  void setValue(unsigned int value);
  void setValue(int64_t value);
  void setValue(float value);
  void setValue(double value);
  void setValue(const std::string& value);
  // Text, not bool: a C text would otherwise pick the bool setter.
  void setValue(const char* value);
  void setValue(const VQJsonString& value);

  // Read the text as the asked kind, whatever the code; unreadable text
  // gives 0, false or an empty value.
  bool boolValue() const { return VQUtils::fromString<bool>(text_); }
  int intValue() const { return VQUtils::fromString<int>(text_); }
  unsigned int uintValue() const { return VQUtils::fromString<unsigned int>(text_); }
  int64_t int64Value() const { return VQUtils::fromString<int64_t>(text_); }
  float floatValue() const { return VQUtils::fromString<float>(text_); }
  double doubleValue() const { return VQUtils::fromString<double>(text_); }
  const std::string& stringValue() const { return text_; }
  VQJsonString jsonStringValue() const { return VQJsonString(text_); }

  // Writes the value (not a key) into a RapidJSON writer. False for a null
  // writer or an unknown code.
  template <typename Writer>
  bool writeJson(Writer* writer) const;

  // Binds the value at a parameter position (from 1). False for a null
  // statement, a list (code 12), an unknown code, or an SQLite error.
  bool bindToStatement(sqlite3_stmt* statement, int position) const;

 private:
  VQAttributeValue(std::string text, int32_t type) : text_(std::move(text)), type_(type) {}
  void set(std::string text, int32_t type);

  std::string text_;
  int32_t type_;
  std::vector<std::string> list_;
};

template <typename Writer>
bool VQAttributeValue::writeJson(Writer* writer) const {
  if (writer == nullptr) return false;
  switch (type_) {
    case kBool:
      writer->Bool(boolValue());
      return true;
    case kInt8:
    case kUInt8:
    case kInt16:
    case kUInt16:
    case kInt:
      writer->Int(intValue());
      return true;
    case kUInt:
      writer->Uint(uintValue());
      return true;
    case kInt64:
      writer->Int64(int64Value());
      return true;
    case kUInt64:
      writer->Uint64(VQUtils::fromString<uint64_t>(text_));
      return true;
    case kFloat:
    case kDouble:
      // Read through a text stream, the number is always finite.
      writer->Double(doubleValue());
      return true;
    case kString:
    case kJsonString:
      writer->String(text_.data(), static_cast<unsigned>(text_.size()));
      return true;
    case kStringList:
      writer->StartArray();
      for (const auto& element : list_) writer->String(element.data(), static_cast<unsigned>(element.size()));
      writer->EndArray();
      return true;
    case kNull:
      writer->Null();
      return true;
    default:
      return false;
  }
}

}  // namespace velquo
