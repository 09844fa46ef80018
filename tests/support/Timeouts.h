#pragma once
// The limits tests wait for something that should happen. Each is reached
// only when a test fails, so each is generous: it holds on a machine busy
// with other builds and tests, in the build the test runs in. A test whose
// limit is part of what it proves (a time-out it provokes, a quiet spell it
// checks) keeps a limit of its own next to it, scaled as below where a slower
// build takes longer to get there.

#include <chrono>

namespace supporttest {

using Limit = std::chrono::milliseconds;

// How many times longer real work takes in this build than in the debug
// build with AddressSanitizer the limits below were set in:
// ThreadSanitizer runs every memory access of threaded code through its
// checks, several times slower again.
#if defined(__SANITIZE_THREAD__)
#define TL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TL_THREAD_SANITIZER 1
#endif
#endif
#ifdef TL_THREAD_SANITIZER
inline constexpr int kBuildSlowdown = 4;
#else
inline constexpr int kBuildSlowdown = 1;
#endif

// A limit or time-out measured in the debug build, for this build.
constexpr Limit scaled(Limit limit) { return limit * kBuildSlowdown; }
constexpr double scaledSeconds(double seconds) { return seconds * kBuildSlowdown; }

// Work inside this process: a queue hop, an engine thread, a timer on a
// real thread, an in-process peer answering over 127.0.0.1.
inline constexpr Limit kLocalEventLimit = scaled(Limit{5000});
// A round trip through a local server or program: HTTP peers, the
// messaging server's queues, a child process starting or stopping.
inline constexpr Limit kRoundTripLimit = scaled(Limit{10000});
// Live video and audio through the local streaming server.
inline constexpr Limit kMediaLimit = scaled(Limit{30000});
// Bulk work: tens of thousands of frames through a local server, thousands
// of messages across reconnects, an upload of many megabytes, a child
// program's first many-row write.
inline constexpr Limit kBulkLimit = scaled(Limit{60000});

// A time-out of the media path that tests set short (a player's wait for
// packets, a publishing session's open and sends), so a test that provokes
// it runs in seconds, and no other test reaches it on a busy machine.
inline constexpr double kMediaTimeoutSeconds = scaledSeconds(3.0);

// For the interfaces that take a limit as seconds or milliseconds.
constexpr double inSeconds(Limit limit) { return std::chrono::duration<double>(limit).count(); }
constexpr int inMilliseconds(Limit limit) { return static_cast<int>(limit.count()); }

}  // namespace supporttest
