#pragma once
// The limits tests wait for something that should happen. Each is reached
// only when a test fails, so each is generous; a test whose limit is part of
// what it proves (a time-out it provokes, a quiet spell it checks) keeps a
// limit of its own next to it.

#include <chrono>

namespace supporttest {

using Limit = std::chrono::milliseconds;

// Work inside this process: a queue hop, an engine thread, a timer on a
// real thread, an in-process peer answering over 127.0.0.1.
inline constexpr Limit kLocalEventLimit{5000};
// A round trip through a local server or program: HTTP peers, the
// messaging server's queues, a child process starting or stopping.
inline constexpr Limit kRoundTripLimit{10000};
// Live video and audio through the local streaming server.
inline constexpr Limit kMediaLimit{30000};
// Bulk work: tens of thousands of frames through a local server, thousands
// of messages across reconnects, an upload of many megabytes, a child
// program's first many-row write.
inline constexpr Limit kBulkLimit{60000};

// For the interfaces that take a limit as seconds or milliseconds.
constexpr double inSeconds(Limit limit) { return std::chrono::duration<double>(limit).count(); }
constexpr int inMilliseconds(Limit limit) { return static_cast<int>(limit.count()); }

}  // namespace supporttest
