#include "platform/foundation/Clock.h"

#include <chrono>

namespace foundation {

namespace {
std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Clock>& sharedSlot() {
  static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
  return clock;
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
