#pragma once
// The one clock of the process. The app reads real time; tests install a
// VirtualClock and move it forward explicitly, so nothing in a test waits on
// the wall clock. Every timer, delayed dispatch, animation and time-out reads
// the shared clock.
//
// It has two readings. The monotonic one (monotonicNow) measures every
// interval, deadline, timer and throttle: nothing moves it but time passing.
// The wall one (now) dates what is shown, stored or sent: a person or a
// network time correction may set it back or forward at any moment, so two
// wall readings never measure how long something took.
//
// Thread safety: all members may be called from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

class Clock {
 public:
  virtual ~Clock() = default;

  // The wall reading: seconds since 1970-01-01 00:00:00 UTC, with
  // sub-second precision.
  virtual double now() const = 0;
  // The monotonic reading: seconds since a fixed moment of this clock's own
  // choosing; it never goes back and does not follow changes of the wall time.
  virtual double monotonicNow() const = 0;

  // True for a clock that only moves when told to (tests).
  virtual bool isVirtual() const = 0;

  // Waits on `condition`, whose mutex `lock` holds, until `ready()` is true
  // or this clock reads `deadline` (seconds, as monotonicNow()) or later; answers
  // ready(). The lock is held again on return. A time-out is read off this
  // clock: under a VirtualClock only moving the clock ends the wait.
  using Ready = std::function<bool()>;
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                         const Ready& ready) = 0;
  // The same for `seconds` from now, on the shared clock.
  static bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double seconds,
                      const Ready& ready);

  // The process-wide clock: a RealClock until setShared installs another.
  static std::shared_ptr<Clock> shared();
  static void setShared(std::shared_ptr<Clock> clock);

  // Shorthand for shared()->now(): the wall time.
  static double current();
  // Shorthand for shared()->monotonicNow(): for intervals and deadlines.
  static double monotonic();
};

class RealClock final : public Clock {
 public:
  // The system's wall clock and its steady clock.
  double now() const override;
  double monotonicNow() const override;
  bool isVirtual() const override { return false; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                 const Ready& ready) override;
};

// Starts at a fixed moment and moves only through advance/setNow. Its
// monotonic reading is the same number as its wall reading until
// setWallTime sets the wall time apart, as a person changing the phone's
// time does; advance and setNow then move both readings together. Threads
// waiting on it (waitUntil) are woken each time it moves, and when it stops
// being the shared clock they go on waiting out what is left of their time
// on the clock that replaced it, so no thread waits on a clock nobody moves.
class VirtualClock final : public Clock {
 public:
  // 2026-01-01 00:00:00 UTC: a fixed, ordinary start for tests.
  static constexpr double kDefaultStart = 1767225600.0;

  explicit VirtualClock(double start = kDefaultStart) : now_(start) {}

  double now() const override { return now_.load() + wallOffset_.load(); }
  double monotonicNow() const override { return now_.load(); }
  bool isVirtual() const override { return true; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                 const Ready& ready) override;

  void advance(double seconds) { setNow(monotonicNow() + seconds); }
  // Sets the monotonic reading to `seconds`; the wall reading moves with it,
  // keeping whatever distance setWallTime put between them.
  void setNow(double seconds);
  // Sets only the wall reading, as when the phone's time is changed: no
  // interval, deadline or timer measured on the monotonic reading moves.
  void setWallTime(double seconds) { wallOffset_.store(seconds - monotonicNow()); }
  // Wakes every waiting thread to look at the time again.
  void wakeWaiters();
  // Blocks until some thread waits on this clock for a moment still ahead
  // and no later than `moment` (both on the monotonic reading), or `limit` of real time passes; answers
  // whether one did. A test moves the clock past a thread's time-out only
  // once the thread waits for it, so the move can neither come too early
  // nor be missed.
  bool awaitWaiterDueByForTesting(double moment, std::chrono::milliseconds limit);

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* condition;
    double deadline;
  };
  void addWaiter(Waiter* waiter);
  void removeWaiter(Waiter* waiter);

  std::atomic<double> now_;  // the monotonic reading
  std::atomic<double> wallOffset_{0.0};  // the wall reading less the monotonic one
  // Lock order: waitersMutex_ before any waiter's mutex; a waiter takes
  // waitersMutex_ only while it does not hold its own.
  std::mutex waitersMutex_;
  std::vector<Waiter*> waiters_;
  std::condition_variable waiterAdded_;
};

}  // namespace foundation
