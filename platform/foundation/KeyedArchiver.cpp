/*
 * Wraps an object's encoded fields in a dictionary beside a format marker and a class name, and
 * serializes the whole as a property list. Reading runs the same path backwards: the bytes are
 * parsed, then the marker, the class name and the shape of the fields are checked in turn, and
 * only an archive that passes yields a Coder.
 */
#include "platform/foundation/KeyedArchiver.h"

namespace foundation {

namespace {

// Marks an archive as this app's; the class name says what it holds.
constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "TLKeyedArchiver";
constexpr const char* kClassKey = "$class";
constexpr const char* kRootKey = "$root";

}  // namespace

Data KeyedArchiver::archivedDataWithRootObject(const Coding& object, const std::string& className) {
  Coder coder;
  object.encodeWithCoder(coder);
  Value archive = Value::makeDictionary();
  archive.setObject(kArchiverName, kArchiverKey);
  archive.setObject(className, kClassKey);
  archive.setObject(coder.fields(), kRootKey);
  return PropertyListSerialization::dataFromPropertyList(archive);
}

std::optional<Coder> KeyedUnarchiver::coderForData(const Data& bytes, const std::string& className) {
  PropertyListResult result = PropertyListSerialization::propertyListWithData(bytes);
  if (!result.ok()) return std::nullopt;
  const Value& archive = result.value;
  // The type is tested beside the text, so a value of another type cannot pass on its string form
  // alone.
  if (archive[kArchiverKey].stringValue() != kArchiverName || !archive[kArchiverKey].isString()) return std::nullopt;
  if (!archive[kClassKey].isString() || archive[kClassKey].stringValue() != className) return std::nullopt;
  if (!archive[kRootKey].isDictionary()) return std::nullopt;
  return Coder(archive[kRootKey]);
}

}  // namespace foundation
