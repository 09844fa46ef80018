#pragma once
// ScreenRequests: the requests one screen has running, so that leaving the
// screen cancels those and no other screen's. A request registers how to
// cancel itself when it starts and is forgotten when it ends.
//
// RequestOwner: whose a request is, said where it is started. A request of a
// screen (or of a card, which keeps requests of its own) is cancelled when
// its screen goes, and its wait view goes with it. A request that must
// outlive its screen (a credit for money paid, a profile being saved) runs to
// its end, but its wait view still goes when its screen goes. A request of
// the app's own, started by no screen, shows no wait view.
//
// A request's wait view is asked for through its owner (waitSign()) and
// shows only while the owner's screen is the one on screen: hidden while
// another screen covers it, shown again when it comes back if the request
// still runs, gone when the request ends or the screen goes. The screen
// tells its requests as it comes and goes (setSeen); requests of an owner
// that never says (a card's, a screen not yet shown) are seen.
//
// Thread safety: every member may be called from any thread, but setSeen and
// the signs, which are the main thread's; cancel functions run on the thread
// that calls cancelAll, outside the lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class WaitSign;

class ScreenRequests : public std::enable_shared_from_this<ScreenRequests> {
 public:
  using Cancel = std::function<void()>;

  // Registers a running request; the answer identifies it for remove().
  std::uint64_t add(Cancel cancel);
  // The request ended: it is no longer cancelled with the screen.
  void remove(std::uint64_t identifier);
  // Cancels every request still registered, once each.
  void cancelAll();
  std::size_t count() const;

  // The wait sign of one request of these (carried, see WaitSign): it shows
  // while held and while these requests are seen.
  std::shared_ptr<WaitSign> waitSign();
  // Whether the screen these requests serve is the one on screen; a change
  // moves the wait view of the requests running.
  void setSeen(bool seen);
  bool isSeen() const { return seen_; }

 private:
  std::atomic<bool> seen_{true};
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Cancel> running_;
  std::uint64_t next_ = 1;
};

class RequestOwner {
 public:
  // A request of the screen whose requests `screen` are; a null `screen`
  // makes it the app's own. Implicit: a screen's requests are its owner.
  RequestOwner(std::shared_ptr<ScreenRequests> screen) : screen_(std::move(screen)) {}
  // A request started by the screen whose requests `screen` are, which runs
  // on once that screen has gone.
  static RequestOwner outlivingScreen(std::shared_ptr<ScreenRequests> screen) {
    RequestOwner owner(std::move(screen));
    owner.outlivesScreen_ = true;
    return owner;
  }
  // A request of the app's own: no screen started it.
  static RequestOwner app() { return RequestOwner(nullptr); }

  const std::shared_ptr<ScreenRequests>& screen() const { return screen_; }
  bool outlivesScreen() const { return outlivesScreen_; }

 private:
  std::shared_ptr<ScreenRequests> screen_;
  bool outlivesScreen_ = false;
};
