/*
 * Forwards each operation to the standard user defaults; the class holds no state of its own, so
 * its callers share one store.
 */
#include "Src/core/data/UserDataBasic.h"

#include "Src/core/data/ValueReading.h"

using foundation::Value;

std::shared_ptr<foundation::UserDefaults> UserDataBasic::defaults() {
  return foundation::UserDefaults::standardUserDefaults();
}

void UserDataBasic::setObject(const Value& value, const std::string& key) { defaults()->setObject(value, key); }

Value UserDataBasic::getObjectForKey(const std::string& key) { return defaults()->objectForKey(key); }

void UserDataBasic::removeObjectForkey(const std::string& key) { defaults()->removeObjectForKey(key); }

void UserDataBasic::setIntValue(std::int32_t value, const std::string& key) { defaults()->setObject(Value(value), key); }

std::int64_t UserDataBasic::getIntValueForKey(const std::string& key) {
  return ValueReading::integer64(getObjectForKey(key));
}

void UserDataBasic::appendToArray(Value entry, const std::string& key) {
  Value stored = getObjectForKey(key);
  // A missing key or a value of another kind starts a new array, which the write below stores in
  // place of the old value.
  Value archives = stored.isArray() ? stored : Value::makeArray();
  archives.addObject(std::move(entry));
  setObject(archives, key);
}
