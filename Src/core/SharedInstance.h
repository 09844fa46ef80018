#pragma once
// SharedInstance<T>: the one process-wide instance of a service class of the
// app core, or of an interface the app core declares and a higher layer
// fills.
//
// For a concrete class with a default constructor, get() creates the
// instance on first use. For an interface, get() answers null until start-up
// installs an implementation with set(). set() also replaces a service (a
// relaunch in a test, a service over local peers); set(nullptr) drops it, so
// the next get() of a concrete class creates a fresh one.
//
// Each slot joins foundation::SingleInstances with set(nullptr) the first
// time it is used, so a fresh process (a new test) starts without it.
//
// Thread safety: every member may be called from any thread. Creation on
// first use runs on the thread that first asks, so services that must be
// created on the main thread are asked for there first (the application
// delegate's launch steps do that).

#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/foundation/SingleInstances.h"

template <class T>
class SharedInstance {
 public:
  static std::shared_ptr<T> get() {
    Slot& slot = instanceSlot();
    std::lock_guard lock(slot.mutex);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      if (!slot.instance) slot.instance = std::make_shared<T>();
    }
    return slot.instance;
  }

  // The instance, created by `make` when there is none yet.
  template <class Make>
  static std::shared_ptr<T> get(Make make) {
    Slot& slot = instanceSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.instance) slot.instance = make();
    return slot.instance;
  }

  // The instance when one exists; never creates one.
  static std::shared_ptr<T> existing() {
    Slot& slot = instanceSlot();
    std::lock_guard lock(slot.mutex);
    return slot.instance;
  }

  static void set(std::shared_ptr<T> instance) {
    Slot& slot = instanceSlot();
    std::shared_ptr<T> previous;
    {
      std::lock_guard lock(slot.mutex);
      previous = std::move(slot.instance);
      slot.instance = std::move(instance);
    }
    // `previous` is released here, outside the lock: its destructor may ask
    // for other shared instances.
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<T> instance;
  };
  static Slot& instanceSlot() {
    static Slot slot;
    foundation::SingleInstances::use(foundation::SingleInstances::Layer::App, [] { set(nullptr); });
    return slot;
  }
};
