#pragma once
// Keyed archiving of app objects to and from bytes.
//
// An object writes its fields into a Coder (encodeWithCoder) and is rebuilt
// from one by its class's `initWithCoder`. An archive records the class name;
// unarchiving checks that the bytes are this app's archive of exactly the
// expected class, so an archive never picks which class gets built.
//
// Thread safety: stateless; a Coder is used by one thread at a time.

#include <memory>
#include <string>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace foundation {

// The keyed fields of one archived object.
class Coder {
 public:
  Coder() = default;
  explicit Coder(Value fields) : fields_(std::move(fields)) {}

  void encodeObject(const Value& value, const std::string& key) { fields_.setObject(value, key); }
  void encodeInt(std::int64_t value, const std::string& key) { fields_.setObject(Value(value), key); }
  void encodeBool(bool value, const std::string& key) { fields_.setObject(Value(value), key); }
  void encodeDouble(double value, const std::string& key) { fields_.setObject(Value(value), key); }

  const Value& decodeObjectForKey(const std::string& key) const { return fields_.objectForKey(key); }
  std::int64_t decodeIntForKey(const std::string& key) const { return fields_[key].longLongValue(); }
  bool decodeBoolForKey(const std::string& key) const { return fields_[key].boolValue(); }
  double decodeDoubleForKey(const std::string& key) const { return fields_[key].doubleValue(); }
  bool containsValueForKey(const std::string& key) const { return fields_.containsKey(key); }

  const Value& fields() const { return fields_; }

 private:
  Value fields_ = Value::makeDictionary();
};

// What an archivable object offers (Foundation's NSCoding). A class T also
// provides `static std::shared_ptr<T> initWithCoder(const Coder&)` and
// `static const char* archiveClassName()`.
class Coding {
 public:
  virtual ~Coding() = default;
  virtual void encodeWithCoder(Coder& coder) const = 0;
};

class KeyedArchiver {
 public:
  static Data archivedDataWithRootObject(const Coding& object, const std::string& className);

  template <class T>
  static Data archivedDataWithRootObject(const T& object) {
    return archivedDataWithRootObject(static_cast<const Coding&>(object), T::archiveClassName());
  }
};

class KeyedUnarchiver {
 public:
  // The fields of an archive of `className`, or nullopt for bytes that are
  // not this app's archive of that class.
  static std::optional<Coder> coderForData(const Data& bytes, const std::string& className);

  // The rebuilt object, or nullptr for bytes that are not an archive of T.
  template <class T>
  static std::shared_ptr<T> unarchiveObjectWithData(const Data& bytes) {
    auto coder = coderForData(bytes, T::archiveClassName());
    return coder ? T::initWithCoder(*coder) : nullptr;
  }
};

}  // namespace foundation
