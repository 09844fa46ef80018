/*
 * Turns a message date into a short list text by comparing its calendar day, then its year, with
 * the clock's now; the first test that matches picks the format.
 */
#include "Src/live/session/MessageTimeText.h"

#include "platform/foundation/Clock.h"

namespace {

constexpr double kSecondsPerDay = 24 * 60 * 60;

bool sameDay(const foundation::DateComponents& a, const foundation::DateComponents& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

std::string MessageTimeText::relativeText(foundation::TimeInterval date) {
  const double now = foundation::Clock::current();
  const auto day = foundation::Calendar::components(date);
  const auto today = foundation::Calendar::components(now);
  const std::string time = foundation::DateFormatter("HH:mm").stringFromDate(date);
  if (sameDay(day, today)) return time;
  // Seen on 1 January, 31 December of the year before matches here, ahead of the year test, so it
  // reads as yesterday.
  if (sameDay(day, foundation::Calendar::components(now - kSecondsPerDay))) return kYesterdayPrefix + time;
  if (day.year == today.year) return foundation::DateFormatter("MM-dd HH:mm").stringFromDate(date);
  return foundation::DateFormatter("yyyy-MM-dd").stringFromDate(date);
}
