#pragma once
// VQUtils: the engine's small stateless helpers for time, text, numbers and
// files. A path is a text in which both "/" and "\" count as separators.
//
// Thread safety: every function may be called from any thread. random() draws
// from one process-wide generator, seeded once, under its own lock.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace velquo::VQUtils {

// --- time (read from the process clock, foundation::Clock) ---

// Wall-clock milliseconds since the Unix epoch: for dates shown, stored or sent.
int64_t currentTimeMillis();
std::string currentTimeMillisString();
// The clock's monotonic reading in milliseconds: for intervals and deadlines,
// which a change of the wall time must not move.
int64_t monotonicMillis();
// Local "%d/%d/%d %d:%d:%d": year, month (1..12), day, hour, minute, second.
std::string currentDateString();
// Local broken-down time of a clock reading (seconds since the epoch), in the
// process's default time zone (foundation::TimeZone).
std::tm localTime(double epochSeconds);

// --- numbers and text ---

// A value in [0, n) from the process-wide generator; 0 when n < 1.
int random(int n);
// Leading decimal number of the text (0 when there is none).
int64_t stringToInt64(const std::string& text);
std::string int64ToString(int64_t value);
std::string intToString(int value);
// Every byte lower-cased (C locale).
std::string toLower(const std::string& text);
// Without leading and trailing space, tab, LF, VT and CR (a form feed stays).
std::string trim(const std::string& text);
// Not empty, and only ASCII letters, digits, "-", "." and "_".
bool isValidUserName(const std::string& text);
// Cuts the text at every character of `delimiters` into `out` (emptied first;
// left untouched for an empty text). Empty pieces are kept.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
// The name of a JID text "appkey_name@domain/resource".
std::string userNameFromJid(const std::string& jid, const std::string& appKey);
// A stand-in for a secret (token, password, attachment secret) in log lines:
// tells whether one was there and how long it is, never its characters.
std::string maskSecret(const std::string& secret);

// --- paths and files ---

std::string fileNameFromPath(const std::string& path);
std::string directoryFromPath(const std::string& path);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// Size of a regular file; 0 for anything else.
int64_t fileSize(const std::string& path);
// One directory level, mode 0755, when the path does not exist.
void makeDirectory(const std::string& path);
bool moveFile(const std::string& from, const std::string& to);
// Deletes a file, or a directory depth first; false at the first failure.
bool removePath(const std::string& path);

// --- text conversions of typed values ---

// Text form written by a default text stream (integers in decimal, a bool as
// 1 or 0). Floating point values use the shortest text that reads back to
// the same value, so nothing is lost on the way through text.
template <typename T>
std::string toString(T value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}
template <>
std::string toString<float>(float value);
template <>
std::string toString<double>(double value);

// Reads a text through a default text stream: leading blanks skipped, the
// number ends where it cannot continue, no number reads 0, out of range reads
// the kind's limit. A bool is read as an integer (non-zero is true).
// A text that is nothing but a finite number in range, as toString writes
// it, reads to that same number without a stream: setting one up costs many
// times the reading, which counts when a message carries a million numbers.
template <typename T>
T fromString(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  bool finite = true;
  if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(value);
  if (error == std::errc() && last == end && finite) return value;
  std::istringstream stream(text);
  value = T{};
  stream >> value;
  return value;
}
template <>
bool fromString<bool>(const std::string& text);

}  // namespace velquo::VQUtils
