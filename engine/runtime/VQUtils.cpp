/*
 * Small helpers for time, random numbers, text and the file system, used as free functions. The
 * only state kept here is the random generator, guarded by its own mutex. The file helpers call
 * POSIX directly and report failure by their return value, without throwing or giving the errno
 * cause. Text helpers compare ASCII ranges themselves, so the locale does not change their
 * results.
 */
#include "engine/runtime/VQUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

namespace velquo::VQUtils {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r'; }

// Without a precision, std::to_chars writes the shortest text that reads back as the same value,
// so 0.1f gives "0.1". It adds no terminating null, hence the string is built up to result.ptr. 64
// bytes hold any float or double in this form.
template <typename T>
std::string shortestText(T value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

int64_t currentTimeMillis() {
  return static_cast<int64_t>(std::floor(foundation::Clock::current() * 1000.0));
}

std::string currentTimeMillisString() { return int64ToString(currentTimeMillis()); }

int64_t monotonicMillis() { return static_cast<int64_t>(std::floor(foundation::Clock::monotonic() * 1000.0)); }

// Shifts the time by the zone offset and then splits it as UTC, so the fields show local wall
// time: with an offset of 3600, epoch second 0 gives 1:00. The result must not be converted back
// as if it were UTC.
std::tm localTime(double epochSeconds) {
  double whole = std::floor(epochSeconds);
  // The process's time zone setting, shared with the app's date helpers.
  auto local = static_cast<std::time_t>(whole) + foundation::TimeZone::secondsFromGMT(whole);
  std::tm t{};
  gmtime_r(&local, &t);
  return t;
}

std::string currentDateString() {
  std::tm t = localTime(foundation::Clock::current());
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as 1999/1. Numbers are not
  // zero-padded.
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%d:%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

int random(int n) {
  // The draw lies in 0 to n - 1, so random(5) gives 0 to 4. Returning early also keeps the
  // distribution's upper bound from falling below its lower one.
  if (n < 1) return 0;
  // Seeded once per process: re-seeding from the time on every call would
  // repeat the same draw within a second.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

// Leading digits count and the rest is ignored: "12ab" gives 12, and text without a number gives
// 0. Values out of range are clamped to the limits of long long.
int64_t stringToInt64(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

std::string int64ToString(int64_t value) { return std::to_string(value); }

std::string intToString(int value) { return std::to_string(value); }

std::string toLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isTrimmed(text[begin])) ++begin;
  while (end > begin && isTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool isValidUserName(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ascii && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// Each character of delimiters separates on its own, and empty pieces are kept: "a,,b," split at
// "," gives "a", "", "b" and "". An empty text returns before the clear, so out keeps its earlier
// content.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out) {
  if (text.empty()) return;
  out.clear();
  if (delimiters.empty()) {
    out.push_back(text);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (delimiters.find(text[i]) != std::string::npos) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(text.substr(start));
}

// Takes the part between the app key with its one-character separator and the '@'. For key
// "org#app" and "org#app_bob@host", start is 0 + 7 + 1 = 8 and the result is "bob". If the key
// does not occur, the name starts at 0; with an empty key the first character is skipped.
std::string userNameFromJid(const std::string& jid, const std::string& appKey) {
  if (jid.empty()) return "";
  size_t start = 0;
  if (appKey.empty()) {
    start = 1;
  } else {
    size_t found = jid.find(appKey);
    if (found != std::string::npos) start = found + appKey.size() + 1;
  }
  if (start >= jid.size()) return "";
  size_t at = jid.find('@', start);
  return jid.substr(start, at == std::string::npos ? std::string::npos : at - start);
}

std::string maskSecret(const std::string& secret) {
  if (secret.empty()) return "<empty>";
  return "<hidden:" + std::to_string(secret.size()) + ">";
}

std::string fileNameFromPath(const std::string& path) {
  // i stays one past the character examined, so the unsigned index can count down to 0 without
  // wrapping. For "a/b.txt" the match is at i = 2, giving "b.txt".
  for (size_t i = path.size(); i > 0; --i) {
    if (isSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string directoryFromPath(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    // The separator itself is dropped: "a/b/c" gives "a/b", while "/a" gives an empty text, just
    // as a path without a separator does.
    if (isSeparator(path[i - 1])) return path.substr(0, i - 1);
  }
  return "";
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t fileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

void makeDirectory(const std::string& path) {
  // Creates the last level only, so the parent must exist. A failure is not reported.
  if (!fileExists(path)) ::mkdir(path.c_str(), 0755);
}

bool moveFile(const std::string& from, const std::string& to) {
  if (!fileExists(from)) return false;
  // rename replaces an existing file at the target, and fails when the two paths lie on different
  // file systems.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removePath(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a symbolic link to a directory is unlinked itself and the
  // directory's content stays.
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool ok = true;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Children go first because rmdir accepts only an empty directory. The first failure stops the
    // walk, and entries already removed stay removed.
    if (!removePath(path + "/" + name)) {
      ok = false;
      break;
    }
  }
  ::closedir(dir);
  return ok && ::rmdir(path.c_str()) == 0;
}

template <>
std::string toString<float>(float value) {
  return shortestText(value);
}

template <>
std::string toString<double>(double value) {
  return shortestText(value);
}

template <>
bool fromString<bool>(const std::string& text) {
  return fromString<long long>(text) != 0;
}

}  // namespace velquo::VQUtils
