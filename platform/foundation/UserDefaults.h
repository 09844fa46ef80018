#pragma once
// UserDefaults: the app's persistent key-value store of Values.
//
// Every set or removal is written durably before it returns (whole file to a
// temporary, fsync, rename), so a value survives the process being killed
// right after the call. The file has mode 0600. A file that cannot be read
// back is moved aside under the suffix kCorruptFileSuffix and the store
// starts empty. A store whose file cannot be written (its home read-only,
// full, or no folder) keeps its values in memory and says so once
// (EnvironmentTrouble).
//
// Thread safety: every member may be called from any thread.

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

class UserDefaults {
 public:
  // The store at Library/Preferences/<bundle identifier>.defaults of the
  // current home; a new instance after the home or bundle changed.
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Forgets the standard instance (the next call reopens it).
  static void resetStandardUserDefaults();

  explicit UserDefaults(std::string filePath);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  Value objectForKey(const std::string& key) const;
  // Setting null removes the key.
  void setObject(const Value& value, const std::string& key);
  void removeObjectForKey(const std::string& key);

  // Tolerant typed reads of objectForKey.
  std::string stringForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  // Null when the stored value is not of that kind.
  Value arrayForKey(const std::string& key) const;
  Value dictionaryForKey(const std::string& key) const;
  Data dataForKey(const std::string& key) const;

  void setInteger(std::int64_t value, const std::string& key);
  void setBool(bool value, const std::string& key);
  void setDouble(double value, const std::string& key);

  // Every change is already on disk; answers whether the last write worked.
  bool synchronize();
  Value dictionaryRepresentation() const;
  const std::string& filePath() const { return filePath_; }

 private:
  void load();
  void persistLocked();

  const std::string filePath_;
  mutable std::mutex mutex_;
  Value values_ = Value::makeDictionary();
  bool lastWriteOk_ = true;
};

}  // namespace foundation
