#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
