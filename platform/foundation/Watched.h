#pragma once
// Watched: state that other threads (engine threads, queues, peers) change
// and the test's main thread waits for while it serves the main run loop.
// Every change is made under the lock and then wakes the loop, so a wait
// re-checks its condition as soon as the state moves instead of polling.
// Conditions that also depend on main-queue work are re-checked after each
// piece of work the loop runs. Product code never uses it.
//
// Thread safety: update/set/read/get from any thread; waitUntil on the main
// thread.

#include <mutex>
#include <utility>

#include "platform/foundation/RunLoop.h"

namespace foundation {

template <class T>
class Watched {
 public:
  Watched() = default;
  explicit Watched(T initial) : value_(std::move(initial)) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  // Changes the state under the lock, then wakes the main run loop.
  template <class Change>
  void update(Change&& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::forward<Change>(change)(value_);
    }
    RunLoop::main().wake();
  }
  void set(T value) {
    update([&](T& state) { state = std::move(value); });
  }

  // Answers what `read(state)` answers, under the lock.
  template <class Read>
  auto read(Read&& read) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::forward<Read>(read)(value_);
  }
  T get() const {
    return read([](const T& state) { return state; });
  }

  // Serves the main run loop until `holds(state)` answers true (true) or
  // `realSecondsLimit` of wall time passes (false).
  template <class Holds>
  bool waitUntil(Holds&& holds, double realSecondsLimit) const {
    return RunLoop::main().runUntil([&] { return read(holds); }, realSecondsLimit);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace foundation
