/*
 * Serves two sources of work on the main thread: a first-in, first-out queue and a heap of dated
 * items, with the queue going first. Other threads add to either under one mutex, raise arrivals_
 * and notify, which ends a wait in waitForWork(). Each item is taken out under the lock but run
 * after its release, so work may itself enqueue, schedule or stop. The public run methods are
 * loops around the same single-item steps and differ in when they end and whether they block or
 * move the clock.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/foundation/Timer.h"

namespace foundation {

namespace {

// Captured during static initialisation, which runs on the process's first
// thread.
const std::thread::id kMainThreadId = std::this_thread::get_id();

// Infinity lies beyond every finite time, so an empty heap simply compares as not due.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Orders the heap so the earliest (fireDate, sequence) is at the front.
struct Later {
  // The standard heap functions put the greatest element in front, so the comparison is turned
  // round. Of two items dated 5.0 with sequences 3 and 1, the one with 1 comes out first.
  template <class T>
  bool operator()(const T& a, const T& b) const {
    if (a.fireDate != b.fireDate) return a.fireDate > b.fireDate;
    return a.sequence > b.sequence;
  }
};

}  // namespace

RunLoop& RunLoop::main() {
  static auto* loop = new RunLoop();  // lives for the whole process
  // Runs on each call, not just the first, so that each use of the loop is noted after a reset as
  // well.
  SingleInstances::use(SingleInstances::Layer::Foundation, [] { loop->reset(); });
  return *loop;
}

bool RunLoop::isMainThread() { return std::this_thread::get_id() == kMainThreadId; }

void RunLoop::enqueue(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    ++arrivals_;
  }
  wake_.notify_all();
}

void RunLoop::insert(Scheduled item) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered under the lock, so items of one date run in the order they were inserted. A
    // repeating timer gets a new number each time it is put back, behind those already waiting for
    // that date.
    item.sequence = nextSequence_++;
    scheduled_.push_back(std::move(item));
    std::push_heap(scheduled_.begin(), scheduled_.end(), Later{});
    ++arrivals_;
  }
  wake_.notify_all();
}

void RunLoop::scheduleAt(double fireDate, std::function<void()> work) {
  Scheduled item;
  item.fireDate = fireDate;
  item.work = std::move(work);
  insert(std::move(item));
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  // The exchange comes last so that an invalid timer is not marked as scheduled, and a timer added
  // twice gets only one place in the heap.
  if (!timer || !timer->isValid() || timer->scheduled_.exchange(true)) return;
  double fireDate = Clock::monotonic() + timer->timeInterval();
  timer->setFireDate(fireDate);
  Scheduled item;
  item.fireDate = fireDate;
  item.timer = timer;
  insert(std::move(item));
}

double RunLoop::nextFireDateLocked() const { return scheduled_.empty() ? kNever : scheduled_.front().fireDate; }

bool RunLoop::hasReadyWork(double now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty() || nextFireDateLocked() <= now;
}

bool RunLoop::runOneQueued() {
  std::function<void()> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  // An empty function is dropped without being called, yet still counts as an item run.
  if (work) work();
  return true;
}

bool RunLoop::runOneDue(double now) {
  Scheduled item;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (nextFireDateLocked() > now) return false;
    // Moves the earliest item to the back of the vector, where it can be taken off without
    // disturbing the rest of the heap.
    std::pop_heap(scheduled_.begin(), scheduled_.end(), Later{});
    item = std::move(scheduled_.back());
    scheduled_.pop_back();
  }
  if (!item.timer) {
    if (item.work) item.work();
    return true;
  }
  // A negative answer means the timer is finished, and the loop's hold on it ends here; otherwise
  // the answer is its next fire date.
  double next = item.timer->fireFromRunLoop(item.fireDate);
  if (next >= 0) {
    item.fireDate = next;
    insert(std::move(item));
  }
  return true;
}

bool RunLoop::runOneReadyItem(double now) { return runOneQueued() || runOneDue(now); }

void RunLoop::advance(double seconds) {
  std::shared_ptr<Clock> clock = Clock::shared();
  auto* virtualClock = dynamic_cast<VirtualClock*>(clock.get());
  if (!virtualClock) {
    runUntilIdle();
    return;
  }
  // From 10, advancing by 5 gives a target of 15. A timer with dates 12, 14 and 16 runs at 12 and
  // 14, then 16 ends the loop and the clock goes on to 15. A negative `seconds` counts as 0.
  const double target = virtualClock->monotonicNow() + std::max(0.0, seconds);
  while (true) {
    while (runOneQueued()) {
    }
    double next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      next = nextFireDateLocked();
    }
    if (next > target) break;
    // An item whose date has already passed runs at the current time; the clock is not turned back
    // for it.
    if (next > virtualClock->monotonicNow()) virtualClock->setNow(next);
    runOneDue(virtualClock->monotonicNow());
  }
  if (virtualClock->monotonicNow() < target) virtualClock->setNow(target);
  while (runOneQueued()) {
  }
}

bool RunLoop::runUntilIdle(std::size_t limit) {
  for (std::size_t steps = 0; steps < limit; ++steps) {
    if (!runOneReadyItem(Clock::monotonic())) return true;
  }
  // Work that finishes exactly on the last permitted step still counts as idle, hence this second
  // look.
  return !hasReadyWork(Clock::monotonic());
}

void RunLoop::waitForWork(std::chrono::steady_clock::time_point realDeadline) {
  std::shared_ptr<Clock> clock = Clock::shared();
  std::unique_lock<std::mutex> lock(mutex_);
  // Tested under the lock that arrivals also take, so nothing can slip in between this check and
  // the wait. A pending wake is used up here.
  if (!queue_.empty() || stopRequested_ || std::exchange(wakeRequested_, false)) return;
  auto until = realDeadline;
  // Virtual time does not pass by itself, so waiting for a timer's date would be pointless; only
  // an arrival or the deadline ends that wait.
  if (!clock->isVirtual()) {
    double next = nextFireDateLocked();
    if (next <= clock->monotonicNow()) return;
    if (next != kNever) {
      auto dueIn = std::chrono::duration<double>(next - clock->monotonicNow());
      until = std::min(until, std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(dueIn));
    }
  }
  const std::uint64_t seen = arrivals_;
  // Comparing the counter keeps a spurious wakeup from ending the wait. The caller then looks
  // again for itself at what has changed.
  wake_.wait_until(lock, until, [&] { return arrivals_ != seen; });
  wakeRequested_ = false;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realSecondsLimit) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::max(0.0, realSecondsLimit)));
  // The condition is tested before each item, so work still queued when it turns true is left
  // there. The time limit is looked at only when nothing is ready.
  while (!done()) {
    if (runOneReadyItem(Clock::monotonic())) continue;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    waitForWork(deadline);
  }
  return true;
}

void RunLoop::run() {
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is used up here, so run() can be called again later. A stop that comes before
      // run() makes it return at once, and remaining work stays queued.
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
    }
    if (runOneReadyItem(Clock::monotonic())) continue;
    waitForWork(std::chrono::steady_clock::time_point::max());
  }
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
    ++arrivals_;
  }
  wake_.notify_all();
}

void RunLoop::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeRequested_ = true;
    ++arrivals_;
  }
  wake_.notify_all();
}

void RunLoop::reset() {
  std::deque<std::function<void()>> dropQueue;
  std::vector<Scheduled> dropScheduled;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropQueue.swap(queue_);
    dropScheduled.swap(scheduled_);
    stopRequested_ = false;
    wakeRequested_ = false;
  }
  // Destroyed outside the lock: dropped work may own objects whose
  // destructors post again.
}

// An item being run is already off the heap and is not counted.
std::size_t RunLoop::pendingTimerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scheduled_.size();
}

}  // namespace foundation
