#pragma once
// ScreenRequests: the requests one screen has running, so that leaving the
// screen cancels those and no other screen's. A request registers how to
// cancel itself when it starts and is forgotten when it ends.
//
// Thread safety: every member may be called from any thread; cancel
// functions run on the thread that calls cancelAll, outside the lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class ScreenRequests {
 public:
  using Cancel = std::function<void()>;

  // Registers a running request; the answer identifies it for remove().
  std::uint64_t add(Cancel cancel);
  // The request ended: it is no longer cancelled with the screen.
  void remove(std::uint64_t identifier);
  // Cancels every request still registered, once each.
  void cancelAll();
  std::size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Cancel> running_;
  std::uint64_t next_ = 1;
};
