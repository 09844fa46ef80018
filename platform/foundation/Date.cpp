/*
 * Converts between seconds since 1970 and calendar fields, zone offsets or text, building fresh
 * ICU objects for each call. The default zone name is the only state that changes between calls,
 * and zoneMutex guards it. Calendars and formats get their zone from zoneOrDefault and their
 * locale from posixLocale. Failures that ICU reports come back as empty, zero or nullopt results.
 */
#include "platform/foundation/Date.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <mutex>

namespace foundation {

namespace {

// Fixed patterns must not change with the user's language.
const icu::Locale& posixLocale() {
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

std::mutex& zoneMutex() {
  static std::mutex m;
  return m;
}

std::string& defaultZoneSlot() {
  static std::string zone = kDefaultTimeZoneName;
  return zone;
}

// The zone of that identifier, or nullptr when ICU does not know it.
std::unique_ptr<icu::TimeZone> makeZone(const std::string& identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
  // For an unknown identifier ICU returns its "unknown" zone rather than null, so the comparison
  // is what detects it.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

// Reads the default name under zoneMutex, so it must not be called with that lock held. ICU owns
// the GMT zone, hence the clone for a caller that needs its own.
std::unique_ptr<icu::TimeZone> zoneOrDefault(const std::string& identifier) {
  auto zone = makeZone(identifier.empty() ? TimeZone::defaultName() : identifier);
  return zone ? std::move(zone) : std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const std::string& zone) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, which is why it is released here.
  auto calendar = std::make_unique<icu::GregorianCalendar>(zoneOrDefault(zone).release(), posixLocale(), status);
  return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// ICU counts milliseconds: 1.5 seconds becomes 1500.
UDate toUDate(TimeInterval date) { return date * 1000.0; }
TimeInterval fromUDate(UDate date) { return date / 1000.0; }

// Both formatter methods build one per call, so no ICU format is shared between threads and an
// empty zone follows the current default.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const std::string& pattern, const std::string& zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), posixLocale(), status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(zoneOrDefault(zone).release());
  return format;
}

}  // namespace

bool TimeZone::isKnown(const std::string& identifier) { return makeZone(identifier) != nullptr; }

bool TimeZone::setDefault(const std::string& identifier) {
  if (!isKnown(identifier)) return false;
  std::lock_guard<std::mutex> lock(zoneMutex());
  defaultZoneSlot() = identifier;
  return true;
}

std::string TimeZone::defaultName() {
  std::lock_guard<std::mutex> lock(zoneMutex());
  return defaultZoneSlot();
}

int TimeZone::secondsFromGMT(TimeInterval date, const std::string& identifier) {
  auto zone = makeZone(identifier);
  if (!zone) return 0;
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0;
  int32_t dst = 0;
  // The false argument marks the date as UTC, not local time. Both offsets are in milliseconds:
  // raw -18000000 plus dst 3600000 gives -14400 seconds.
  zone->getOffset(toUDate(date), false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

DateComponents Calendar::components(TimeInterval date) { return components(date, std::string()); }

DateComponents Calendar::components(TimeInterval date, const std::string& zone) {
  DateComponents c;
  auto calendar = makeCalendar(zone);
  if (!calendar) return c;
  // ICU calls do nothing once the status holds a failure, so one check at the end covers all the
  // reads.
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(date), status);
  c.year = calendar->get(UCAL_YEAR, status);
  // ICU months start at 0, so January reads 0 and becomes 1; dateFromComponents subtracts it
  // again.
  c.month = calendar->get(UCAL_MONTH, status) + 1;
  c.day = calendar->get(UCAL_DATE, status);
  c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  c.minute = calendar->get(UCAL_MINUTE, status);
  c.second = calendar->get(UCAL_SECOND, status);
  c.millisecond = calendar->get(UCAL_MILLISECOND, status);
  c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  return U_SUCCESS(status) ? c : DateComponents{};
}

std::optional<TimeInterval> Calendar::dateFromComponents(const DateComponents& c) {
  auto calendar = makeCalendar(std::string());
  if (!calendar) return std::nullopt;
  // A new calendar holds the current time; clearing it leaves only the fields set below to decide
  // the date.
  calendar->clear();
  calendar->set(c.year, c.month - 1, c.day, c.hour, c.minute, c.second);
  calendar->set(UCAL_MILLISECOND, c.millisecond);
  UErrorCode status = U_ZERO_ERROR;
  UDate date = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(date);
}

DateFormatter::DateFormatter(std::string pattern, std::string zone)
    : pattern_(std::move(pattern)), zone_(std::move(zone)) {}

std::string DateFormatter::stringFromDate(TimeInterval date) const {
  auto format = makeFormat(pattern_, zone_);
  if (!format) return std::string();
  icu::UnicodeString text;
  format->format(toUDate(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<TimeInterval> DateFormatter::dateFromString(const std::string& text) const {
  auto format = makeFormat(pattern_, zone_);
  if (!format) return std::nullopt;
  // Strict parsing refuses a month 13 instead of rolling it into the next year.
  format->setLenient(false);
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition position(0);
  UDate date = format->parse(input, position);
  // Parsing may stop early without an error: with "yyyy-MM-dd", the text "2024-01-02x" ends at
  // index 10 of 11 and is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return fromUDate(date);
}

}  // namespace foundation
