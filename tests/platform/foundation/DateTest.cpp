/*
 * Checks turning instants into text, text into instants, and instants into calendar parts.
 * Instants are seconds held as doubles, written as offsets from one fixed start. The default zone
 * in these tests is eight hours ahead of UTC, so a case that names no zone expects local time, not
 * UTC.
 */
#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

using foundation::Calendar;
using foundation::DateFormatter;
using supporttest::TestEnvironment;
using foundation::TimeZone;
using foundation::VirtualClock;

namespace {
constexpr double kNewYear = VirtualClock::kDefaultStart;  // 2026-01-01 00:00:00 UTC, a Thursday
}

TEST(DateTest, FormatsInTheDefaultOrAGivenZone) {
  supporttest::TestEnvironment env;
  struct Case {
    const char* pattern;
    const char* zone;
    double date;
    const char* text;
  };
  // An empty zone means the default one. Day 65 after 1 January is 7 March (31 + 28 + 6), and day
  // 181 is 1 July, when New York keeps summer time: midnight UTC is 20:00 there, not 19:00 as in
  // winter.
  const Case cases[] = {
      {"yyyy-MM-dd", "", kNewYear, "2026-01-01"},
      {"yyyy.MM.dd", "", kNewYear, "2026.01.01"},
      {"HH", "", kNewYear, "08"},
      {"M-d", "", kNewYear + 65 * 86400, "3-7"},
      {"yyyy-MM-dd HH:mm:ss.SSS", "", kNewYear + 0.25, "2026-01-01 08:00:00.250"},
      {"yyyy-MM-dd HH:mm", "America/New_York", kNewYear, "2025-12-31 19:00"},
      {"HH", "America/New_York", kNewYear + 181 * 86400, "20"},
      {"yyyy-MM-dd HH", "UTC", kNewYear, "2026-01-01 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateFormatter(c.pattern, c.zone).stringFromDate(c.date), c.text) << c.pattern << " " << c.zone;
  }
  // Comes after the table, whose rows without a zone count on the eight-hour offset.
  ASSERT_TRUE(TimeZone::setDefault("UTC"));
  EXPECT_EQ(DateFormatter("HH").stringFromDate(kNewYear), "00") << "the zone is read at each call";
}

TEST(DateTest, ParsesOnlyTextsThatFitThePattern) {
  supporttest::TestEnvironment env;
  DateFormatter day("yyyy-MM-dd");
  // A text without a time means local midnight, which is eight hours before midnight UTC.
  EXPECT_EQ(day.dateFromString("2026-03-07"), kNewYear + 65 * 86400 - 8 * 3600);
  for (const char* bad : {"", "2026-13-01", "2026-02-30", "2026-03-07x", "07/03/2026", "\xff\xfe"}) {
    EXPECT_FALSE(day.dateFromString(bad)) << bad;
  }
}

TEST(DateTest, CalendarComponentsAndZones) {
  supporttest::TestEnvironment env;
  // 01:01:01.5 UTC on 4 January, so 09:01:01.500 local. The half second is exact in a double,
  // which lets the way back be compared with plain equality.
  auto c = Calendar::components(kNewYear + 3 * 86400 + 3600 + 61.5);
  EXPECT_EQ(c.year, 2026);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 4);
  EXPECT_EQ(c.hour, 9);
  EXPECT_EQ(c.minute, 1);
  EXPECT_EQ(c.second, 1);
  EXPECT_EQ(c.millisecond, 500);
  EXPECT_EQ(c.weekday, 1) << "a Sunday";
  EXPECT_EQ(Calendar::dateFromComponents(c), kNewYear + 3 * 86400 + 3600 + 61.5);

  EXPECT_EQ(TimeZone::secondsFromGMT(kNewYear), 8 * 3600);
  EXPECT_EQ(TimeZone::secondsFromGMT(kNewYear + 181 * 86400, "America/New_York"), -4 * 3600);
  for (const char* unknown : {"Mars/Base", "../../etc/passwd", ""}) {
    EXPECT_FALSE(TimeZone::setDefault(unknown)) << unknown;
  }
  EXPECT_EQ(TimeZone::defaultName(), supporttest::TestEnvironment::kTimeZone);
}
