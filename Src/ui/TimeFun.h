#pragma once
// TimeFun: once-per-period flags kept in the user defaults, and the current
// date's parts and fixed-pattern date texts. Everything reads the shared
// clock and the default time zone at the moment of the call (Gregorian
// calendar).
//
// A period flag is one integer under a caller-chosen key: the local calendar
// hour (hourly flags) or local calendar day (daily flags) of the last mark,
// counted from 1970-01-01 in the default time zone. A flag is due when it was
// never marked, when at least the period has passed in calendar hours or
// days, or when the mark lies in the future (the clock or zone moved back).
// Counting whole hours and days since 1970, rather than the hour of the day
// or the day of the month, keeps a mark made in hour 0 and a mark one month
// back on the same day. Values from the older hour-of-day and day-of-month
// form read as long-past marks, so such a flag is due once and then
// rewritten.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

class TimeFun {
 public:
  static bool thisHourNeedToNewDataOrNotForKey(const std::string& key, std::int32_t everyFewHours);
  static void thisHourHasGetNewDataForKey(const std::string& key);
  static bool todayNeedToNewDataOrNotForKey(const std::string& key, std::int32_t everyFewDays);
  static void todayHasGetNewDataForKey(const std::string& key);

  // Year, month, day and weekday of now (the other fields are filled too).
  static foundation::DateComponents getDateDetailInfo();
  static int getTodayDate();      // day of the month, 1..31
  static int getNowHour();        // hour of the day, 0..23
  static int getTodayWeekDay();   // 1 (Sunday) .. 7 (Saturday)
  static std::string getTodayDateInfo();  // "month-day" without leading zeros
  static std::string getMonthDate();      // English month name, as the app spells it

  // A "yyyy-MM-dd" text as a date, or nullopt when it does not fit.
  static std::optional<foundation::TimeInterval> stringToDate(const std::string& text);
  // The date (now when absent) as "yyyy-MM-dd" and "yyyy.MM.dd".
  static std::string dateToString(std::optional<foundation::TimeInterval> date);
  static std::string dateToStringMethor2(std::optional<foundation::TimeInterval> date);
};
