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

// --- The app's log (AppLog.h)
// Bytes of lines waiting to be written to the app's standard error: room
// for one page process's whole log, a sanitizer's report with its frames
// named. A line past them is dropped and counted.
inline constexpr std::size_t kAppLogMostWaitingBytes = 1024 * 1024;
// Bytes of report lines (a sanitizer's report, a crash, how a page process
// ended) waiting, apart from the ordinary lines: the reports of a few page
// processes at once, each with its frames named.
inline constexpr std::size_t kAppLogMostReportBytes = 512 * 1024;
// Wall-clock seconds the process's end waits for the lines still queued to
// be written: a megabyte takes milliseconds into a pipe that is read, and a
// standard error never read holds the end no longer than this.
inline constexpr double kAppLogMostEndingWaitSeconds = 2.0;
// Wall-clock seconds more the end gives the last line, which says how many
// lines never got out.
inline constexpr double kAppLogMostNoteSeconds = 0.5;

// --- Pictures (PictureDecoder.h)
// The pixel budget of a decoded picture, all its frames together: a
// 16-megapixel photo (64 MB of pixels), above the phone camera's 12.
inline constexpr std::int64_t kPictureMaxPixels = 4096LL * 4096;
// The longest side of a decoded picture, as browsers cap a picture's
// texture; within the drawing surface's own limit (cairo's 32767).
inline constexpr int kPictureMaxSide = 16384;
// Frames of an animated picture: 20 seconds at 25 frames a second.
inline constexpr std::size_t kPictureMaxFrames = 500;
// Scans of a progressive JPEG. Encoders write about ten (one per band of
// each colour); every scan walks the whole picture again, so a small file
// of thousands of empty scans would otherwise cost minutes.
inline constexpr int kPictureMaxJpegScans = 100;
// Seconds of real time one decode may take, from its start to its last
// conversion; past them it stops and fails. A 16-megapixel photo decodes
// in a fraction of this.
inline constexpr double kPictureMaxDecodeSeconds = 3.0;
// Ancillary PNG chunks (text, profiles, unknown ones) read at most, and the
// largest one libpng may allocate (a colour profile or compressed text).
inline constexpr std::uint32_t kPngMaxAncillaryChunks = 1000;
inline constexpr std::size_t kPngMaxChunkBytes = 8 * 1024 * 1024;
// Compressed image data a PNG may carry beyond what its rows can fill in
// the worst encoding (a sixth over the rows, for fixed codes and stored
// blocks), for encoders' odd padding; more is a stream that would inflate
// past its picture, and the picture is refused.
inline constexpr std::size_t kPngImageDataSlackBytes = 64 * 1024;

}  // namespace foundation
