#pragma once
// Moves a test's virtual clock to half past a local hour of a fixed day (day
// 1 or 2): the advert frequency checks count calendar hours.

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

namespace adverttest {

inline void setHour(foundation::VirtualClock& clock, int day, int hour) {
  foundation::DateComponents c;
  c.year = 2026;
  c.month = 3;
  c.day = day;
  c.hour = hour;
  c.minute = 30;
  auto date = foundation::Calendar::dateFromComponents(c);
  ASSERT_TRUE(date);
  clock.setNow(*date);
}

}  // namespace adverttest
