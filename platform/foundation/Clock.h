#pragma once
// The one clock of the process. The app reads real time; tests install a
// VirtualClock and move it forward explicitly, so nothing in a test waits on
// the wall clock. Every timer, delayed dispatch, animation and time-out reads
// the shared clock.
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

  // Seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
  virtual double now() const = 0;

  // True for a clock that only moves when told to (tests).
  virtual bool isVirtual() const = 0;

  // Waits on `condition`, whose mutex `lock` holds, until `ready()` is true
  // or this clock reads `deadline` (seconds, as now()) or later; answers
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

  // Shorthand for shared()->now().
  static double current();
};

class RealClock final : public Clock {
 public:
  double now() const override;
  bool isVirtual() const override { return false; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                 const Ready& ready) override;
};

// Starts at a fixed moment and moves only through advance/setNow. Threads
// waiting on it (waitUntil) are woken each time it moves, and when it stops
// being the shared clock they go on waiting out what is left of their time
// on the clock that replaced it, so no thread waits on a clock nobody moves.
class VirtualClock final : public Clock {
 public:
  // 2026-01-01 00:00:00 UTC: a fixed, ordinary start for tests.
  static constexpr double kDefaultStart = 1767225600.0;

  explicit VirtualClock(double start = kDefaultStart) : now_(start) {}

  double now() const override { return now_.load(); }
  bool isVirtual() const override { return true; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                 const Ready& ready) override;

  void advance(double seconds) { setNow(now() + seconds); }
  void setNow(double seconds);
  // Wakes every waiting thread to look at the time again.
  void wakeWaiters();
  // Blocks until some thread waits on this clock for a moment still ahead
  // and no later than `moment`, or `limit` of real time passes; answers
  // whether one did. A test moves the clock past a thread's time-out only
  // once the thread waits for it, so the move can neither come too early
  // nor be missed.
  bool awaitWaiterDueBy(double moment, std::chrono::milliseconds limit);

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* condition;
    double deadline;
  };
  void addWaiter(Waiter* waiter);
  void removeWaiter(Waiter* waiter);

  std::atomic<double> now_;
  // Lock order: waitersMutex_ before any waiter's mutex; a waiter takes
  // waitersMutex_ only while it does not hold its own.
  std::mutex waitersMutex_;
  std::vector<Waiter*> waiters_;
  std::condition_variable waiterAdded_;
};

}  // namespace foundation
