#pragma once
// RunLoop: the main thread's loop. It runs the main dispatch queue's work and
// the timers and delayed work scheduled on it, all read against the shared
// Clock's monotonic reading, so setting the phone's time neither holds nor
// hurries them.
//
// - In tests (VirtualClock) the test thread is the main thread: advance()
//   moves the clock and runs what falls due in time order; runUntilIdle()
//   runs what is ready now; runUntil() serves work arriving from real
//   threads until a condition holds.
// - In the app (RealClock) run() serves the queue and timers until stop().
//
// Thread safety: enqueue/addTimer/stop/wake/reset may be called from any thread;
// advance/runUntilIdle/runUntil/run are for the main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Tunables.h"

namespace foundation {

class Timer;

class RunLoop {
 public:
  // The one main run loop of the process.
  static RunLoop& main();
  // The thread that started the process (the test thread in tests).
  static bool isMainThread();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Queues work for the main thread (the main dispatch queue uses this).
  void enqueue(std::function<void()> work);
  // Runs `work` on the loop once the shared clock's monotonic reading
  // reaches `fireDate`.
  void scheduleAt(double fireDate, std::function<void()> work);
  // Adds a timer; the loop keeps it until it is invalidated or, one-shot,
  // has fired.
  void addTimer(const std::shared_ptr<Timer>& timer);

  // Virtual time only: moves the shared VirtualClock forward by `seconds`,
  // running queued work, then each timer or delayed item that falls due, in
  // time order, with the clock set to its fire date while it runs. Does
  // nothing to the clock when it is real, but still runs what is due.
  void advance(double seconds);
  // Runs queued work and due timers without moving the clock until nothing
  // is ready. Answers false when `limit` steps ran and work remained.
  bool runUntilIdle(std::size_t limit = kRunUntilIdleDefaultLimit);
  // Serves queued work and due timers as they arrive from other threads,
  // blocking between arrivals, until `done()` answers true (true) or
  // `realSecondsLimit` of wall time passes (false).
  bool runUntil(const std::function<bool()>& done, double realSecondsLimit);
  // The app's loop: serves work and timers until stop() is called.
  void run();
  void stop();
  // Makes a runUntil() that waits for work re-check its condition now (or,
  // if none waits yet, on its next wait): for conditions that other threads
  // change without posting work to the loop.
  void wake();

  // Drops all queued work, delayed items and timers (a fresh environment).
  void reset();

  // Number of timers and delayed items still waiting.
  std::size_t pendingTimerCount() const;

 private:
  RunLoop() = default;

  struct Scheduled {
    double fireDate;
    std::uint64_t sequence;  // keeps items of the same fire date in order
    std::function<void()> work;
    std::shared_ptr<Timer> timer;  // set for timers: the loop keeps them alive
  };

  // Runs one queued item or, failing that, one timer due by `now`. Answers
  // whether it ran something.
  bool runOneReadyItem(double now);
  bool runOneQueued();
  bool runOneDue(double now);
  bool hasReadyWork(double now) const;
  // The earliest fire date waiting; +infinity when none. Caller holds mutex_.
  double nextFireDateLocked() const;
  void insert(Scheduled item);
  // Blocks until new work arrives, `realDeadline` passes or (real clock) the
  // next timer falls due.
  void waitForWork(std::chrono::steady_clock::time_point realDeadline);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<Scheduled> scheduled_;  // a min-heap on (fireDate, sequence)
  std::uint64_t nextSequence_ = 0;
  std::uint64_t arrivals_ = 0;  // counts enqueues, inserts, stops and wakes for waiters
  bool stopRequested_ = false;
  // Set by wake() until a wait sees it, so a wake that comes between a
  // condition's check and the wait is not lost.
  bool wakeRequested_ = false;
};

}  // namespace foundation
