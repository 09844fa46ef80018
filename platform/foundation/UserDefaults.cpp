/*
 * Keeps a dictionary in memory and mirrors it to one property-list file. Construction loads the
 * file; after that, reads come from memory, and each change rewrites the whole file while the
 * instance's mutex is held. The typed getters and setters go through objectForKey and setObject,
 * which do the locking. A second, global mutex guards the shared standard instance, which is
 * replaced when its path no longer matches the current home and bundle.
 */
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/EnvironmentTrouble.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SingleInstances.h"

namespace foundation {

namespace {

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

// Callers hold standardMutex() while they use the returned reference.
std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> slot;
  SingleInstances::use(SingleInstances::Layer::Foundation, &UserDefaults::resetStandardUserDefaults);
  return slot;
}

std::string standardPath() {
  return FileManager::appendingPathComponent(FileManager::preferencesDirectory(),
                                             Bundle::bundleIdentifier() + ".defaults");
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  std::string path = standardPath();
  std::lock_guard<std::mutex> lock(standardMutex());
  auto& slot = standardSlot();
  // Callers that still hold the old instance keep it alive, and it goes on writing to its old
  // path.
  if (!slot || slot->filePath() != path) slot = std::make_shared<UserDefaults>(path);
  return slot;
}

void UserDefaults::resetStandardUserDefaults() {
  std::lock_guard<std::mutex> lock(standardMutex());
  standardSlot().reset();
}

// load() needs no lock, because no other thread can see the object yet.
UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) { load(); }

void UserDefaults::load() {
  std::optional<Data> bytes = FileManager::contentsAtPath(filePath_);
  if (!bytes) return;  // no file yet
  PropertyListResult result = PropertyListSerialization::propertyListWithData(*bytes);
  // A file that parses to something other than a dictionary counts as unreadable too.
  if (result.ok() && result.value.isDictionary()) {
    values_ = std::move(result.value);
    return;
  }
  // Keep the unreadable file for inspection rather than overwrite it.
  std::error_code ec;
  // The error_code overload keeps a failed rename from throwing out of the constructor.
  std::filesystem::rename(filePath_, filePath_ + kCorruptFileSuffix, ec);
}

// The caller must hold mutex_, since this reads values_ and sets lastWriteOk_.
void UserDefaults::persistLocked() {
  FileManager::createDirectoryAtPath(std::filesystem::path(filePath_).parent_path().string());
  lastWriteOk_ = FileManager::writeAtomically(filePath_, PropertyListSerialization::dataFromPropertyList(values_), 0600);
  if (!lastWriteOk_) EnvironmentTrouble::say(Trouble::SettingsNotKept, filePath_, std::strerror(errno));
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_[key];
}

void UserDefaults::setObject(const Value& value, const std::string& key) {
  // Checked before locking: removeObjectForKey takes mutex_ itself, and one thread cannot lock a
  // std::mutex twice.
  if (value.isNull()) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  values_.setObject(value, key);
  persistLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removing an absent key leaves the file untouched.
  if (values_.removeObjectForKey(key)) persistLocked();
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isString() || v.isNumber() ? v.stringValue() : std::string();
}
// Value's conversions apply: "12abc" reads as 12, null as 0 or false.
std::int64_t UserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).integerValue(); }
bool UserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).boolValue(); }
double UserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).doubleValue(); }

Value UserDefaults::arrayForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isArray() ? v : Value();
}

Value UserDefaults::dictionaryForKey(const std::string& key) const {
  Value v = objectForKey(key);
  return v.isDictionary() ? v : Value();
}

// Returned by value, because dataValue() refers into a temporary that ends with this statement.
Data UserDefaults::dataForKey(const std::string& key) const { return objectForKey(key).dataValue(); }

void UserDefaults::setInteger(std::int64_t value, const std::string& key) { setObject(Value(value), key); }
void UserDefaults::setBool(bool value, const std::string& key) { setObject(Value(value), key); }
void UserDefaults::setDouble(double value, const std::string& key) { setObject(Value(value), key); }

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastWriteOk_;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

}  // namespace foundation
