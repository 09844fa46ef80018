#pragma once
// Dates, time zones, calendars and fixed-pattern date texts (through ICU).
//
// A date is seconds since 1970-01-01 00:00:00 UTC (the Clock's unit). The
// default time zone is injectable (TimeZone::setDefault); formatters and
// calendar reads use the default zone at the moment of the call unless given
// another. Patterns are the usual ones ("yyyy-MM-dd HH:mm:ss.SSS"); fixed
// patterns format with a POSIX locale, so digits and names do not vary.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Tunables.h"

namespace foundation {

using TimeInterval = double;

class TimeZone {
 public:
  // Sets the default zone by its identifier ("Asia/Shanghai", "UTC",
  // "America/New_York"); answers false and changes nothing for an unknown one.
  static bool setDefault(const std::string& identifier);
  static std::string defaultName();
  static bool isKnown(const std::string& identifier);
  // Offset of the zone from UTC at `date`, in seconds; 0 for unknown zones.
  static int secondsFromGMT(TimeInterval date, const std::string& identifier = defaultName());
};

// Gregorian components of a date; weekday 1 is Sunday .. 7 Saturday.
struct DateComponents {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 0;
};

class Calendar {
 public:
  // Components of `date` in the zone (default: the default zone; an unknown
  // zone reads as UTC).
  static DateComponents components(TimeInterval date);
  static DateComponents components(TimeInterval date, const std::string& zone);
  // The date of the given year..millisecond in the default zone (weekday is
  // ignored), or nullopt for components that name no date.
  static std::optional<TimeInterval> dateFromComponents(const DateComponents& components);
};

class DateFormatter {
 public:
  // Empty `zone`: the default zone at the moment of each call; an unknown
  // zone formats as UTC.
  explicit DateFormatter(std::string pattern, std::string zone = "");

  std::string stringFromDate(TimeInterval date) const;
  // nullopt when the text does not fit the pattern as a whole.
  std::optional<TimeInterval> dateFromString(const std::string& text) const;

  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
  std::string zone_;
};

}  // namespace foundation
