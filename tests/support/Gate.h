#pragma once
// A gate that holds threads under test (a request handler, a queue's worker,
// a product callback) until the test opens it, so the test can act while
// they are held. Not a wait of the test itself: the test waits through
// Wait.h. Whoever owns a gate opens it before the held threads are joined.
//
// Thread safety: open and wait from any thread.

#include <condition_variable>
#include <mutex>

namespace supporttest {

class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

  // Returns once the gate is open; at once if it already is.
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace supporttest
