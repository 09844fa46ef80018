/*
 * Checks the hourly and daily refresh flags and the date texts against a clock that the tests set.
 * A HasGetNewData call marks a key, and the matching NeedToNewData call later tells whether new
 * data is due. It is due when the key was never marked, when the period has passed in calendar
 * hours or days, or when the mark lies in the future. Hours and days follow the environment's
 * local zone, UTC+8.
 */
#include "Src/ui/TimeFun.h"

#include <gtest/gtest.h>

#include "Src/core/data/UserDataBasic.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct LocalTime {
  int year, month, day, hour, minute;
};

class TimeFunTest : public ::testing::Test {
 protected:
  // Moves the clock to a local time of the test environment's fixed zone.
  void setLocalTime(const LocalTime& t) {
    foundation::DateComponents c;
    c.year = t.year;
    c.month = t.month;
    c.day = t.day;
    c.hour = t.hour;
    c.minute = t.minute;
    auto date = foundation::Calendar::dateFromComponents(c);
    // A failed ASSERT leaves only this helper: the clock stays as it was and the test goes on,
    // already marked as failed.
    ASSERT_TRUE(date);
    env_.clock().setNow(*date);
  }

  supporttest::TestEnvironment env_;
};

// One mark and one later question: the clock stands at marked for the first and at checked for the
// second.
struct FlagCase {
  const char* what;
  LocalTime marked;
  int period;
  LocalTime checked;
  bool due;
};

TEST_F(TimeFunTest, HourlyFlag) {
  EXPECT_TRUE(TimeFun::thisHourNeedToNewDataOrNotForKey("never", 3));
  // Counts steps of the clock hour, not elapsed minutes. From 10:59 to 13:00 is barely two hours
  // but three steps, so period 3 is reached, while 10:05 to 12:59 is only two. The count runs on
  // over midnight: 23:30 to 19:00 the next day is 20 steps.
  const FlagCase cases[] = {
      {"same hour", {2026, 3, 7, 10, 5}, 3, {2026, 3, 7, 10, 55}, false},
      {"one hour on", {2026, 3, 7, 10, 5}, 3, {2026, 3, 7, 11, 0}, false},
      {"two hours on", {2026, 3, 7, 10, 5}, 3, {2026, 3, 7, 12, 59}, false},
      {"period reached", {2026, 3, 7, 10, 59}, 3, {2026, 3, 7, 13, 0}, true},
      {"early hour of a later day", {2026, 3, 7, 10, 5}, 3, {2026, 3, 8, 2, 0}, true},
      {"same hour next day", {2026, 3, 7, 10, 5}, 1, {2026, 3, 8, 10, 5}, true},
      {"mark in hour 0 kept", {2026, 3, 7, 0, 10}, 1, {2026, 3, 7, 0, 50}, false},
      {"mark in hour 0 expires", {2026, 3, 7, 0, 10}, 1, {2026, 3, 7, 1, 0}, true},
      {"mark in the future", {2026, 3, 7, 12, 0}, 1, {2026, 3, 7, 11, 0}, true},
      {"across the year, period 1", {2026, 12, 31, 23, 30}, 1, {2027, 1, 1, 0, 10}, true},
      {"across the year, period 2", {2026, 12, 31, 23, 30}, 2, {2027, 1, 1, 0, 10}, false},
      {"period 20, an hour past midnight", {2026, 3, 7, 23, 30}, 20, {2026, 3, 8, 0, 30}, false},
      {"period 20 reached the next day", {2026, 3, 7, 23, 30}, 20, {2026, 3, 8, 19, 0}, true},
  };
  for (const FlagCase& c : cases) {
    setLocalTime(c.marked);
    // All rows share one key, so each mark must replace the one before, even when it is earlier in
    // time.
    TimeFun::thisHourHasGetNewDataForKey("ADLocalPrefix_1");
    setLocalTime(c.checked);
    EXPECT_EQ(TimeFun::thisHourNeedToNewDataOrNotForKey("ADLocalPrefix_1", c.period), c.due) << c.what;
  }
}

TEST_F(TimeFunTest, DailyFlag) {
  EXPECT_TRUE(TimeFun::todayNeedToNewDataOrNotForKey("todayFirstActiveInPHP", 1));
  // Counts days between dates instead of comparing day numbers. 15 March and 15 April share a
  // number and are still due, and 31 January to 2 February is two days.
  const FlagCase cases[] = {
      {"later the same day", {2026, 3, 15, 10, 0}, 1, {2026, 3, 15, 23, 59}, false},
      {"next day", {2026, 3, 15, 10, 0}, 1, {2026, 3, 16, 0, 0}, true},
      {"same day next month", {2026, 3, 15, 10, 0}, 1, {2026, 4, 15, 10, 0}, true},
      {"earlier day next month", {2026, 3, 15, 10, 0}, 1, {2026, 4, 14, 10, 0}, true},
      {"period 2, next day", {2026, 1, 31, 10, 0}, 2, {2026, 2, 1, 10, 0}, false},
      {"period 2, across the month", {2026, 1, 31, 10, 0}, 2, {2026, 2, 2, 0, 0}, true},
      {"across the year", {2026, 12, 31, 23, 50}, 1, {2027, 1, 1, 0, 10}, true},
      {"mark in the future", {2026, 3, 15, 10, 0}, 1, {2026, 3, 14, 10, 0}, true},
  };
  for (const FlagCase& c : cases) {
    setLocalTime(c.marked);
    TimeFun::todayHasGetNewDataForKey("todayFirstActiveInPHP");
    setLocalTime(c.checked);
    EXPECT_EQ(TimeFun::todayNeedToNewDataOrNotForKey("todayFirstActiveInPHP", c.period), c.due) << c.what;
  }
}

TEST_F(TimeFunTest, DayTurnsAtLocalMidnightNotUTC) {
  // 23:50 and 00:05 in the zone (UTC+8) fall on one UTC day.
  setLocalTime({2026, 5, 1, 23, 50});
  TimeFun::todayHasGetNewDataForKey("k");
  // 23:55, still the first of May; the ten minutes added below lead to 00:05 on the second. In UTC
  // both are the first, at 15:55 and 16:05.
  env_.clock().advance(5 * 60);
  EXPECT_FALSE(TimeFun::todayNeedToNewDataOrNotForKey("k", 1));
  env_.clock().advance(10 * 60);
  EXPECT_TRUE(TimeFun::todayNeedToNewDataOrNotForKey("k", 1));
  EXPECT_EQ(TimeFun::getTodayDate(), 2);
  EXPECT_EQ(TimeFun::getNowHour(), 0);
}

TEST_F(TimeFunTest, OlderDayOfMonthMarkIsDueOnce) {
  setLocalTime({2026, 3, 15, 10, 0});
  // Stores a bare day number in place of a mark. Although today is the 15th it does not count as
  // marked today, and the proper mark then replaces it.
  UserDataBasic::setIntValue(15, "todayFirstActiveInPHP");
  EXPECT_TRUE(TimeFun::todayNeedToNewDataOrNotForKey("todayFirstActiveInPHP", 1));
  TimeFun::todayHasGetNewDataForKey("todayFirstActiveInPHP");
  EXPECT_FALSE(TimeFun::todayNeedToNewDataOrNotForKey("todayFirstActiveInPHP", 1));
}

TEST_F(TimeFunTest, DatePartsAndTexts) {
  // This moment is still 7 March in UTC, so the 8 expected below also proves that local time is
  // used.
  setLocalTime({2026, 3, 8, 0, 30});  // a Sunday
  foundation::DateComponents parts = TimeFun::getDateDetailInfo();
  EXPECT_EQ(parts.year, 2026);
  EXPECT_EQ(parts.month, 3);
  // Weekdays count from Sunday as 1.
  EXPECT_EQ(TimeFun::getTodayWeekDay(), 1);
  EXPECT_EQ(TimeFun::getTodayDate(), 8);
  EXPECT_EQ(TimeFun::getNowHour(), 0);
  // This text has no leading zeros, unlike the two below, where no date means the present one.
  EXPECT_EQ(TimeFun::getTodayDateInfo(), "3-8");
  EXPECT_EQ(TimeFun::dateToString(std::nullopt), "2026-03-08");
  EXPECT_EQ(TimeFun::dateToStringMethor2(std::nullopt), "2026.03.08");

  auto parsed = TimeFun::stringToDate("2027-01-02");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(TimeFun::dateToStringMethor2(*parsed), "2027.01.02");
  // One second before the parsed date is the day before, so the text was read as local midnight.
  EXPECT_EQ(TimeFun::dateToString(*parsed - 1), "2027-01-01");
  // Only the form with dashes is read; other text gives no date.
  EXPECT_FALSE(TimeFun::stringToDate("2027/01/02"));
  EXPECT_FALSE(TimeFun::stringToDate(""));

  // The names are not cut to one length: March, June and Sept stand beside three-letter ones.
  // Months start at 1 and the array at 0, hence month - 1.
  const char* names[] = {"Jan", "Feb", "March", "Apr", "May", "June", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    setLocalTime({2026, month, 1, 12, 0});
    EXPECT_EQ(TimeFun::getMonthDate(), names[month - 1]) << month;
  }
}

}  // namespace
