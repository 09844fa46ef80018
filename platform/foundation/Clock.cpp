#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace foundation {

namespace {
// The clock and its lock are never destroyed: single instances torn down at
// process exit read the time in their destructors (their logging does), and
// may have been created before anything first asked for the clock, which
// would otherwise be destroyed before them.
std::mutex& sharedMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<Clock>& sharedSlot() {
  static auto* clock = new std::shared_ptr<Clock>(std::make_shared<RealClock>());
  return *clock;
}
}  // namespace

std::shared_ptr<Clock> Clock::shared() {
  std::lock_guard<std::mutex> lock(sharedMutex());
  return sharedSlot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
  std::shared_ptr<Clock> previous;
  {
    std::lock_guard<std::mutex> lock(sharedMutex());
    previous = std::exchange(sharedSlot(), clock ? std::move(clock) : std::make_shared<RealClock>());
  }
  // Threads waiting on a virtual clock that is no longer shared move over.
  if (auto* virtualClock = dynamic_cast<VirtualClock*>(previous.get())) virtualClock->wakeWaiters();
}

double Clock::current() { return shared()->now(); }

double Clock::monotonic() { return shared()->monotonicNow(); }

bool Clock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double seconds,
                    const Ready& ready) {
  const std::shared_ptr<Clock> clock = shared();
  return clock->waitUntil(lock, condition, clock->monotonicNow() + seconds, ready);
}

double RealClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double RealClock::monotonicNow() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                          const Ready& ready) {
  const double left = std::max(0.0, deadline - monotonicNow());
  return condition.wait_for(lock, std::chrono::duration<double>(left), ready);
}

void VirtualClock::setNow(double seconds) {
  now_.store(seconds);
  wakeWaiters();
}

void VirtualClock::wakeWaiters() {
  std::lock_guard<std::mutex> registry(waitersMutex_);
  for (Waiter* waiter : waiters_) {
    // Taking the waiter's mutex orders this wake after its last look at the
    // time, so a move between that look and its sleep is never missed.
    std::lock_guard<std::mutex> held(*waiter->mutex);
    waiter->condition->notify_all();
  }
}

void VirtualClock::addWaiter(Waiter* waiter) {
  std::lock_guard<std::mutex> registry(waitersMutex_);
  waiters_.push_back(waiter);
  waiterAdded_.notify_all();
}

bool VirtualClock::awaitWaiterDueByForTesting(double moment, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> registry(waitersMutex_);
  return waiterAdded_.wait_for(registry, limit, [&] {
    // A waiter whose deadline has passed is about to end on its own: it is
    // not the wait a test means to run out.
    const double current = monotonicNow();
    return std::any_of(waiters_.begin(), waiters_.end(), [&](const Waiter* waiter) {
      return waiter->deadline > current && waiter->deadline <= moment;
    });
  });
}

void VirtualClock::removeWaiter(Waiter* waiter) {
  std::lock_guard<std::mutex> registry(waitersMutex_);
  waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                             const Ready& ready) {
  Waiter waiter{lock.mutex(), &condition, deadline};
  // The registry is taken only while the waiter's own mutex is not held.
  lock.unlock();
  addWaiter(&waiter);
  lock.lock();
  bool handedOver = false;
  while (!ready() && monotonicNow() < deadline) {
    if (Clock::shared().get() != this) {
      handedOver = true;
      break;
    }
    condition.wait(lock);
  }
  lock.unlock();
  removeWaiter(&waiter);
  lock.lock();
  if (!handedOver) return ready();
  // No longer the shared clock: wait out the rest of the time on the new one.
  return waitFor(lock, condition, deadline - monotonicNow(), ready);
}

}  // namespace foundation
