#pragma once
// VQTimeTrace: writes how long a slow engine operation took as one log line
// "[tag]..." with the elapsed time as "%2d:%2d:%3d" (minutes capped at 59,
// seconds, milliseconds). Times are microseconds since 1970 taken by the
// caller before and after the operation. Login lines are always written;
// the others are debug lines.
//
// Thread safety: any thread; lines go through VQLog.

#include <cstdint>
#include <string>

namespace velquo::VQTimeTrace {

// The process clock's monotonic reading in microseconds, for the time points
// whose differences are traced: a change of the wall time never shows as a
// step taking an hour or less than nothing.
int64_t monotonicMicros();
// "%2d:%2d:%3d" of end - start.
std::string elapsedText(int64_t startUs, int64_t endUs);

void logChatLogin(int64_t startUs, int64_t endUs);
void logImLogin(int64_t startUs, int64_t endUs);
void logTokenFetched(int64_t startUs, int64_t endUs);
void logContactsLoaded(int64_t startUs, int64_t endUs, int64_t contacts);
void logGroupsLoaded(int64_t startUs, int64_t endUs, int64_t groups);
void logConversationsLoaded(int64_t startUs, int64_t endUs, int64_t conversations, int64_t messages);
void logLocalGroupsLoaded(int64_t startUs, int64_t endUs, int64_t groups);
void logFileDownloaded(int64_t startUs, int64_t endUs, const std::string& url, int64_t bytes);
void logFileUploaded(int64_t startUs, int64_t endUs, const std::string& path, int64_t bytes);
void logGroupDetailRetrieved(int64_t startUs, int64_t endUs, const std::string& groupId);

}  // namespace velquo::VQTimeTrace
