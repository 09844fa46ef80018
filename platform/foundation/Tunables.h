#pragma once
// Every tunable number and default of the Foundation stand-in, in one place.

#include <cstddef>
#include <cstdint>

namespace foundation {

// --- Values and serialisation
// Deepest nesting of arrays and objects a JSON parse accepts.
inline constexpr std::size_t kMaxJSONDepth = 512;
// Deepest container nesting that property-list decoding accepts.
inline constexpr std::size_t kMaxPropertyListDepth = 512;

// --- Run loop, timers and queues
// Steps RunLoop::runUntilIdle() takes at most before it gives up (a task
// that keeps re-posting itself would otherwise never let it return).
inline constexpr std::size_t kRunUntilIdleDefaultLimit = 10000;
// The shortest interval a repeating timer may have, in seconds.
inline constexpr double kMinimumTimerInterval = 0.0001;
// Most worker threads the global queue's pool runs at once.
inline constexpr std::size_t kMaxGlobalWorkers = 64;
// Wall-clock seconds an idle global worker waits before it leaves.
inline constexpr double kGlobalWorkerIdleSeconds = 10.0;
// Items a serial queue runs in one turn before yielding its pool thread.
inline constexpr std::size_t kSerialQueueBatch = 64;

// --- Files, bundle and defaults
// Environment variable that names the app's home folder.
inline constexpr const char* kHomeEnvironmentVariable = "TRAVELLIVE_HOME";
// The home folder under the user's home when the variable is not set.
inline constexpr const char* kDefaultHomeFolderName = ".travellive";
inline constexpr const char* kDefaultBundleIdentifier = "com.travellive.app";
// Suffix under which an unreadable user-defaults file is kept.
inline constexpr const char* kCorruptFileSuffix = ".corrupt";

// --- Dates and text
// The zone used when none is set.
inline constexpr const char* kDefaultTimeZoneName = "Asia/Shanghai";
// Work limit for one regular-expression match, in ICU time-limit steps
// (roughly milliseconds); a match that needs more answers false instead of
// running away.
inline constexpr std::int32_t kRegexTimeLimit = 300;
// Backtracking memory one match may use, in kilobytes.
inline constexpr std::int32_t kRegexStackLimitKB = 8192;

}  // namespace foundation
