#include "platform/foundation/Clock.h"

#include <chrono>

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
  std::lock_guard<std::mutex> lock(sharedMutex());
  sharedSlot() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

double Clock::current() { return shared()->now(); }

double RealClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace foundation
