#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "tests/support/Timeouts.h"

using foundation::Clock;
using foundation::VirtualClock;

TEST(ClockTest, VirtualClockMovesOnlyWhenAdvanced) {
  auto clock = std::make_shared<VirtualClock>();
  Clock::setShared(clock);
  EXPECT_DOUBLE_EQ(Clock::current(), VirtualClock::kDefaultStart);
  clock->advance(1.5);
  EXPECT_DOUBLE_EQ(Clock::current(), VirtualClock::kDefaultStart + 1.5);
  Clock::setShared(nullptr);
  EXPECT_FALSE(Clock::shared()->isVirtual());
}

TEST(ClockTest, AVirtualClocksWallReadingMovesApartOnlyWhenTheWallTimeIsSet) {
  VirtualClock clock;
  EXPECT_DOUBLE_EQ(clock.monotonicNow(), clock.now());
  clock.setWallTime(VirtualClock::kDefaultStart - 3600.0);
  EXPECT_DOUBLE_EQ(clock.now(), VirtualClock::kDefaultStart - 3600.0);
  EXPECT_DOUBLE_EQ(clock.monotonicNow(), VirtualClock::kDefaultStart);
  clock.advance(2.0);
  EXPECT_DOUBLE_EQ(clock.now(), VirtualClock::kDefaultStart - 3598.0);
  EXPECT_DOUBLE_EQ(clock.monotonicNow(), VirtualClock::kDefaultStart + 2.0);
}

namespace {

// One thread's wait on the shared clock, as the engine's waits are made.
struct TimedWait {
  std::mutex mutex;
  std::condition_variable condition;
  bool answered = false;

  std::future<bool> start(double seconds) {
    return std::async(std::launch::async, [this, seconds] {
      std::unique_lock lock(mutex);
      return Clock::waitFor(lock, condition, seconds, [this] { return answered; });
    });
  }
  void answer() {
    std::lock_guard lock(mutex);
    answered = true;
    condition.notify_all();
  }
};

}  // namespace

TEST(ClockTest, AWaitOnAVirtualClockEndsWhenAnsweredOrWhenTheClockPassesItsDeadline) {
  auto clock = std::make_shared<VirtualClock>();
  Clock::setShared(clock);
  const double start = clock->now();

  TimedWait answered;
  auto early = answered.start(1.0);
  answered.answer();
  EXPECT_TRUE(early.get());
  EXPECT_DOUBLE_EQ(clock->now(), start);

  TimedWait timedOut;
  auto late = timedOut.start(1.0);
  ASSERT_TRUE(clock->awaitWaiterDueByForTesting(start + 1.0, supporttest::kLocalEventLimit));
  EXPECT_FALSE(clock->awaitWaiterDueByForTesting(start + 0.5, std::chrono::milliseconds(0)));
  clock->advance(1.0);
  EXPECT_FALSE(late.get());
  Clock::setShared(nullptr);
}

// A thread still waiting when a test puts its clock away goes on waiting
// out the rest of its time on the clock that replaced it.
TEST(ClockTest, AWaitMovesOverToTheClockThatReplacesTheVirtualOne) {
  auto first = std::make_shared<VirtualClock>();
  Clock::setShared(first);
  TimedWait wait;
  auto waited = wait.start(2.0);
  ASSERT_TRUE(first->awaitWaiterDueByForTesting(first->monotonicNow() + 2.0, supporttest::kLocalEventLimit));
  first->advance(0.5);

  auto second = std::make_shared<VirtualClock>();
  Clock::setShared(second);
  ASSERT_TRUE(second->awaitWaiterDueByForTesting(second->monotonicNow() + 1.5, supporttest::kLocalEventLimit));
  EXPECT_FALSE(second->awaitWaiterDueByForTesting(second->monotonicNow() + 1.0, std::chrono::milliseconds(0)));
  second->advance(1.5);
  EXPECT_FALSE(waited.get());
  Clock::setShared(nullptr);
}

namespace {

// A single instance made before anything asked for the clock, which reads
// the time as the process exits and tears it down (as the app's messaging
// session logs while it closes).
struct ReadsTheClockWhenTornDown {
  ~ReadsTheClockWhenTornDown() { lastRead = Clock::current(); }
  static inline volatile double lastRead = 0;
};

}  // namespace

TEST(ClockExitTest, ASingleInstanceMadeBeforeTheClockReadsItWhileTheProcessExits) {
  // A fresh process of its own, so that nothing has asked for the clock yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static ReadsTheClockWhenTornDown instance;
        Clock::current();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
