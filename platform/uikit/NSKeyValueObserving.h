#pragma once
// Key-value observation of toolkit objects: an observer registers for a key
// path with options and a context and is told of every change with a change
// dictionary ("kind" 1 for a set value, "new" with the new value when the
// New option was asked). Observers are held weakly: one that is gone is
// skipped, and removing an observer during a notification is safe.
//
// Thread safety: main thread only, like the objects observed.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace uikit {

enum NSKeyValueObservingOptions : unsigned {
  NSKeyValueObservingOptionNew = 1,
  NSKeyValueObservingOptionOld = 2,
  NSKeyValueObservingOptionInitial = 4,
};

// Keys of a change dictionary.
inline constexpr const char* NSKeyValueChangeKindKey = "kind";
inline constexpr const char* NSKeyValueChangeNewKey = "new";
inline constexpr const char* NSKeyValueChangeOldKey = "old";
inline constexpr long NSKeyValueChangeSetting = 1;

class NSKeyValueObserver {
 public:
  virtual ~NSKeyValueObserver() = default;
  virtual void observeValueForKeyPath(const std::string& keyPath, const void* object,
                                      const foundation::Value& change, void* context) = 0;
};

// Base of an object whose properties can be observed.
class NSKeyValueObservable {
 public:
  virtual ~NSKeyValueObservable() = default;

  void addObserver(const std::shared_ptr<NSKeyValueObserver>& observer, const std::string& keyPath,
                   unsigned options, void* context);
  void removeObserver(const NSKeyValueObserver* observer, const std::string& keyPath);
  void removeObserver(const NSKeyValueObserver* observer, const std::string& keyPath, void* context);

  // The current value at a key path that the object offers for
  // observation; null for others.
  virtual foundation::Value valueForKeyPath(const std::string& keyPath) const;

 protected:
  // Tells the key path's observers that its value changed from `oldValue`.
  void didChangeValueForKey(const std::string& keyPath, const foundation::Value& oldValue);

 private:
  struct Registration {
    std::weak_ptr<NSKeyValueObserver> observer;
    const NSKeyValueObserver* identity;
    std::string keyPath;
    unsigned options;
    void* context;
  };
  foundation::Value change(const Registration& r, const foundation::Value& oldValue, bool initial) const;

  std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace uikit
