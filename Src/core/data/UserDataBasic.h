#pragma once
// UserDataBasic: the app's small persistent key-value store over the standard
// user defaults — settings, once-a-day and once-ever marks, lists of texts,
// and lists of model objects archived one by one. Every write reaches the
// disk before it returns (foundation::UserDefaults writes durably), so a
// value survives the app being killed right after the write. An absent key
// reads as null, 0 or an empty array.
//
// Thread safety: every operation may be called from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

class UserDataBasic {
 public:
  // Storing null removes the key.
  static void setObject(const foundation::Value& value, const std::string& key);
  static foundation::Value getObjectForKey(const std::string& key);
  static void removeObjectForkey(const std::string& key);
  static void setIntValue(std::int32_t value, const std::string& key);
  // The stored value's 64-bit integer reading ("7" reads as 7); 0 when absent.
  static std::int64_t getIntValueForKey(const std::string& key);

  // Replaces the key's value by one archive per object, in order.
  template <class T>
  static void saveThisObjectArray(const std::vector<std::shared_ptr<T>>& objects, const std::string& key) {
    foundation::Value archives = foundation::Value::makeArray();
    for (const auto& object : objects) {
      if (object) archives.addObject(foundation::KeyedArchiver::archivedDataWithRootObject(*object));
    }
    setObject(archives, key);
  }

  // The objects decoded from the key's archives, in order. An entry that is
  // not an archive of T is skipped; a value that is not an array gives an
  // empty array.
  template <class T>
  static std::vector<std::shared_ptr<T>> readObjectArrayForKey(const std::string& key) {
    std::vector<std::shared_ptr<T>> objects;
    const foundation::Value stored = getObjectForKey(key);
    for (const foundation::Value& entry : stored.arrayValue()) {
      if (auto object = foundation::KeyedUnarchiver::unarchiveObjectWithData<T>(entry.dataValue())) {
        objects.push_back(std::move(object));
      }
    }
    return objects;
  }

  // Appends one object's archive to the array under the key (an absent or
  // non-array value counts as an empty array).
  template <class T>
  static void saveThisObjectToArray(const T& object, const std::string& key) {
    appendToArray(foundation::KeyedArchiver::archivedDataWithRootObject(object), key);
  }

 private:
  static std::shared_ptr<foundation::UserDefaults> defaults();
  static void appendToArray(foundation::Value entry, const std::string& key);
};
