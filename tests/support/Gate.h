#pragma once
// A gate that holds threads under test (a request handler, a queue's worker,
// a product callback) until the test opens it, so the test can act while
// they are held. Not a wait of the test itself: the test waits through
// Wait.h. Whoever owns a gate opens it before the held threads are joined.
//
// Thread safety: open and wait from any thread. A waiter waits on a copy of
// the gate's state, so the gate may go away while a released waiter returns.

#include <future>
#include <mutex>

namespace supporttest {

class Gate {
 public:
  // Opens the gate; opening it again changes nothing.
  void open() {
    std::call_once(opened_, [this] { promise_.set_value(); });
  }

  // Returns once the gate is open; at once if it already is.
  void wait() const {
    const std::shared_future<void> copy = future_;
    copy.wait();
  }

 private:
  std::once_flag opened_;
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
};

}  // namespace supporttest
