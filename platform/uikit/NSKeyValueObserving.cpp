/*
 * Keeps a list of registrations and calls the matching observers directly, within the call that
 * reports a change. didChangeValueForKey is handed the old value, but the new one is read through
 * valueForKeyPath while notifying, so a subclass must store it before reporting.
 */
#include "platform/uikit/NSKeyValueObserving.h"

#include <algorithm>

namespace uikit {

void NSKeyValueObservable::addObserver(const std::shared_ptr<NSKeyValueObserver>& observer,
                                       const std::string& keyPath, unsigned options, void* context) {
  if (!observer) return;
  // The raw pointer serves only for comparison on removal and still matches once the weak one has
  // expired. Adding the same observer twice makes two registrations and so two calls.
  auto r = std::make_shared<Registration>(Registration{observer, observer.get(), keyPath, options, context});
  registrations_.push_back(r);
  // The registration is already in the list, so the observer can remove itself from inside this
  // first call.
  if (options & NSKeyValueObservingOptionInitial) {
    observer->observeValueForKeyPath(keyPath, this, change(*r, {}, true), context);
  }
}

void NSKeyValueObservable::removeObserver(const NSKeyValueObserver* observer, const std::string& keyPath) {
  // Drops every registration of this observer for the key path, whatever its context; the overload
  // below also compares the context.
  std::erase_if(registrations_, [&](const auto& r) { return r->identity == observer && r->keyPath == keyPath; });
}

void NSKeyValueObservable::removeObserver(const NSKeyValueObserver* observer, const std::string& keyPath,
                                          void* context) {
  std::erase_if(registrations_, [&](const auto& r) {
    return r->identity == observer && r->keyPath == keyPath && r->context == context;
  });
}

foundation::Value NSKeyValueObservable::valueForKeyPath(const std::string&) const { return {}; }

foundation::Value NSKeyValueObservable::change(const Registration& r, const foundation::Value& oldValue,
                                               bool initial) const {
  foundation::Value c = foundation::Value::Dictionary{{NSKeyValueChangeKindKey, NSKeyValueChangeSetting}};
  if (r.options & NSKeyValueObservingOptionNew) c.setObject(valueForKeyPath(r.keyPath), NSKeyValueChangeNewKey);
  // The initial call has no earlier value, so the "old" key is left out even when asked for.
  if ((r.options & NSKeyValueObservingOptionOld) && !initial) c.setObject(oldValue, NSKeyValueChangeOldKey);
  return c;
}

void NSKeyValueObservable::didChangeValueForKey(const std::string& keyPath, const foundation::Value& oldValue) {
  // An observer may add or remove registrations, even its own.
  const auto snapshot = registrations_;
  // The copy keeps each registration alive through the loop. One added by an observer meanwhile is
  // not in it and waits for the next change.
  for (const auto& r : snapshot) {
    if (r->keyPath != keyPath) continue;
    // Looked up in the live list, so a registration removed by an observer called earlier in this
    // loop is not called.
    const bool stillRegistered =
        std::find(registrations_.begin(), registrations_.end(), r) != registrations_.end();
    auto observer = r->observer.lock();
    if (!stillRegistered || !observer) continue;
    observer->observeValueForKeyPath(keyPath, this, change(*r, oldValue, false), r->context);
  }
}

}  // namespace uikit
