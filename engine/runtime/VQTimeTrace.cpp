/*
 * Formats the time between two microsecond time points and writes it to the log with a few details
 * of the operation. Each log function opens a tagged stream through line(), appends its counts,
 * path or id, and ends with the text from elapsedText(). The two login functions pass true and so
 * use the info stream, while the others use the debug stream. Nothing is kept between calls: the
 * caller takes both time points, and monotonicMicros() is one source for them.
 */
#include "engine/runtime/VQTimeTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/runtime/VQLog.h"
#include "platform/foundation/Clock.h"

namespace velquo::VQTimeTrace {
namespace {

constexpr int64_t kMicrosPerMinute = 60000000;
constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerMilli = 1000;
// Typed int64_t like the quotient it is compared with, because std::min needs both arguments to
// have one type.
constexpr int64_t kMaxMinutes = 59;

// An always-written or a debug line, opened with "[tag]".
VQLogStream line(bool always, const char* tag) {
  VQLog& log = VQLog::getInstance();
  VQLogStream stream = always ? log.infoStream() : log.debugStream();
  stream << "[" << tag << "]";
  return stream;
}

}  // namespace

int64_t monotonicMicros() {
  // The clock reads in seconds, so 12.3456789 becomes 12345678. The zero point has no calendar
  // meaning; only the difference of two readings is useful.
  return static_cast<int64_t>(std::floor(foundation::Clock::monotonic() * 1e6));
}

std::string elapsedText(int64_t startUs, int64_t endUs) {
  int64_t elapsed = endUs - startUs;
  // The cap is applied before narrowing to int, so a very long span cannot overflow it. Seconds
  // and milliseconds are remainders of the uncapped span: 3725042000 microseconds are 62 minutes,
  // 5 seconds and 42 milliseconds, written as "59: 5: 42". Fields are padded with spaces, not
  // zeros.
  int minutes = static_cast<int>(std::min(elapsed / kMicrosPerMinute, kMaxMinutes));
  int seconds = static_cast<int>((elapsed / kMicrosPerSecond) % 60);
  int millis = static_cast<int>((elapsed / kMicrosPerMilli) % 1000);
  char text[48];
  std::snprintf(text, sizeof text, "%2d:%2d:%3d", minutes, seconds, millis);
  return text;
}

void logChatLogin(int64_t startUs, int64_t endUs) {
  line(true, "chat login time") << elapsedText(startUs, endUs);
}

void logImLogin(int64_t startUs, int64_t endUs) {
  line(true, "im login time") << elapsedText(startUs, endUs);
}

void logTokenFetched(int64_t startUs, int64_t endUs) {
  line(false, "retrieve token time") << elapsedText(startUs, endUs);
}

void logContactsLoaded(int64_t startUs, int64_t endUs, int64_t contacts) {
  line(false, "retrieve contacts from server time") << " time spent on loading contacts size :" << contacts
                                                     << " with time spent : " << elapsedText(startUs, endUs);
}

void logGroupsLoaded(int64_t startUs, int64_t endUs, int64_t groups) {
  line(false, "retrieve groups from server time") << " time spent on loading groups size :" << groups
                                                   << " with time spent : " << elapsedText(startUs, endUs);
}

void logConversationsLoaded(int64_t startUs, int64_t endUs, int64_t conversations, int64_t messages) {
  line(false, "load all conversations time")
      << " time spent on loading all conversations : conversation size " << conversations
      << " messages count : " << messages << " with time spent : " << elapsedText(startUs, endUs);
}

void logLocalGroupsLoaded(int64_t startUs, int64_t endUs, int64_t groups) {
  line(false, "load all local groups") << " load all local group with size : " << groups
                                        << " with time spent : " << elapsedText(startUs, endUs);
}

void logFileDownloaded(int64_t startUs, int64_t endUs, const std::string& url, int64_t bytes) {
  line(false, "download file time") << " download file : " << url << " size : " << bytes
                                     << " time spent : " << elapsedText(startUs, endUs);
}

void logFileUploaded(int64_t startUs, int64_t endUs, const std::string& path, int64_t bytes) {
  line(false, "upload file time") << " upload file : " << path << " size : " << bytes
                                   << " time spent : " << elapsedText(startUs, endUs);
}

void logGroupDetailRetrieved(int64_t startUs, int64_t endUs, const std::string& groupId) {
  line(false, "sync groups time") << " retrieve group details from server with group id : " << groupId
                                   << " timeSpent : " << elapsedText(startUs, endUs);
}

}  // namespace velquo::VQTimeTrace
