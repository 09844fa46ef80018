#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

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
