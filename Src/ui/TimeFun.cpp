/*
 * Keeps each refresh flag as one integer, the index of the local hour or day in which it was last
 * marked, and compares that index with the current one. The hourly and daily pairs share this path
 * and differ only in the period length they pass. Asking writes nothing, so a flag stays due until
 * the caller marks it. A key must stay with one pair, as the stored number does not say whether it
 * counts hours or days.
 */
#include "Src/ui/TimeFun.h"

#include <array>
#include <cmath>

#include "Src/core/data/UserDataBasic.h"
#include "platform/foundation/Clock.h"

namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerDay = 86400;
constexpr const char* kDayPattern = "yyyy-MM-dd";
constexpr const char* kDottedDayPattern = "yyyy.MM.dd";

// Whole local periods (hours or days) since 1970-01-01 00:00 in the default zone.
std::int64_t localPeriodIndex(double secondsPerPeriod) {
  double now = foundation::Clock::current();
  // The zone's offset at this instant is added first, so periods turn at local midnight or the
  // local hour: 72000 s at UTC+8 becomes 100800 s, which is day 1 and not day 0.
  double local = now + foundation::TimeZone::secondsFromGMT(now);
  return static_cast<std::int64_t>(std::floor(local / secondsPerPeriod));
}

bool isDue(const std::string& key, std::int32_t period, double secondsPerPeriod) {
  std::int64_t marked = UserDataBasic::getIntValueForKey(key);
  // Index 0 doubles as "never marked".
  if (marked == 0) return true;
  std::int64_t now = localPeriodIndex(secondsPerPeriod);
  // Marked at 100 with a period of 3, a flag rests from 100 to 102 and is due from 103 on, or at
  // 99 and below. A period of 0 or less is due at every call.
  return now >= marked + period || now < marked;
}

void mark(const std::string& key, double secondsPerPeriod) {
  UserDataBasic::setIntValue(static_cast<std::int32_t>(localPeriodIndex(secondsPerPeriod)), key);
}

foundation::DateComponents now() { return foundation::Calendar::components(foundation::Clock::current()); }

}  // namespace

bool TimeFun::thisHourNeedToNewDataOrNotForKey(const std::string& key, std::int32_t everyFewHours) {
  return isDue(key, everyFewHours, kSecondsPerHour);
}

void TimeFun::thisHourHasGetNewDataForKey(const std::string& key) { mark(key, kSecondsPerHour); }

bool TimeFun::todayNeedToNewDataOrNotForKey(const std::string& key, std::int32_t everyFewDays) {
  return isDue(key, everyFewDays, kSecondsPerDay);
}

void TimeFun::todayHasGetNewDataForKey(const std::string& key) { mark(key, kSecondsPerDay); }

foundation::DateComponents TimeFun::getDateDetailInfo() { return now(); }

int TimeFun::getTodayDate() { return now().day; }

int TimeFun::getNowHour() { return now().hour; }

int TimeFun::getTodayWeekDay() { return now().weekday; }

std::string TimeFun::getTodayDateInfo() {
  // Both parts come from one clock reading, so they cannot fall on different sides of midnight.
  foundation::DateComponents c = now();
  return std::to_string(c.month) + "-" + std::to_string(c.day);
}

std::string TimeFun::getMonthDate() {
  static const std::array<const char*, 11> kNames{"Jan", "Feb", "March", "Apr", "May", "June",
                                                  "Jul", "Aug", "Sept",  "Oct", "Nov"};
  int month = now().month;
  // December has no entry in the table: month 12 fails this test and falls through to the return
  // below.
  if (month >= 1 && month <= static_cast<int>(kNames.size())) return kNames[month - 1];
  return "Dec";
}

std::optional<foundation::TimeInterval> TimeFun::stringToDate(const std::string& text) {
  return foundation::DateFormatter(kDayPattern).dateFromString(text);
}

std::string TimeFun::dateToString(std::optional<foundation::TimeInterval> date) {
  return foundation::DateFormatter(kDayPattern).stringFromDate(date.value_or(foundation::Clock::current()));
}

std::string TimeFun::dateToStringMethor2(std::optional<foundation::TimeInterval> date) {
  return foundation::DateFormatter(kDottedDayPattern).stringFromDate(date.value_or(foundation::Clock::current()));
}
