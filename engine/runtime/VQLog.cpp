/*
 * Collects log lines from any thread and writes them to a rotating file on a single save worker. A
 * VQLogStream gathers one line and queues it on destruction, with tokens masked and a time stamp
 * in front; the worker passes it to a second queue for listeners and then appends it to the file.
 * The file members belong to the save worker alone, so they need no lock, while the directory that
 * callers see is kept separately under a mutex. Lines that arrive before setLogPath wait in
 * memory. The file compressor at the end packs the log files into one gzip archive.
 */
#include "engine/runtime/VQLog.h"

#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>

#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "platform/foundation/AppLog.h"
#include "platform/foundation/Clock.h"

namespace velquo {
namespace {

constexpr const char* kCurrentSuffix = ".log";
constexpr const char* kSeparatorStart = "\n\n<<<<<<<<<<File: ";
constexpr const char* kSeparatorEnd = " >>>>>>>>>>\n\n";
// Texts after which a line carries a secret: an access token in a header or
// a login text, a token or password in a JSON body.
constexpr const char* kTokenMarkers[] = {"Bearer ", "$t$", "\"access_token\":\"", "\"password\":\""};

bool isTokenEnd(char c) { return c == ' ' || c == '"' || c == '\'' || c == ',' || c == '\r' || c == '\n'; }

// Masks the token that follows each marker, so a line never shows one.
std::string maskTokens(std::string text) {
  for (const char* marker : kTokenMarkers) {
    const std::string key = marker;
    size_t pos = text.find(key);
    while (pos != std::string::npos) {
      size_t begin = pos + key.size();
      size_t end = begin;
      while (end < text.size() && !isTokenEnd(text[end])) ++end;
      std::string masked = VQUtils::maskSecret(text.substr(begin, end - begin));
      text.replace(begin, end - begin, masked);
      // Resumes behind the masked text, so the mask is not searched again and the loop always
      // advances. In "x Bearer abc d" the marker is at 2, the token spans 9 to 12, and a mask of
      // three characters makes the search go on from 12.
      pos = text.find(key, begin + masked.size());
    }
  }
  return text;
}

// The length test comes first because the iterators below must not pass the end of the text.
bool allDigits(const std::string& text, size_t begin, size_t count) {
  if (begin + count > text.size()) return false;
  return std::all_of(text.begin() + begin, text.begin() + begin + count,
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A closed stream has no buffer: each << then does nothing and the destructor queues nothing, so a
// switched-off debug line costs little.
VQLogStream::VQLogStream(bool open) {
  if (open) stream_ = std::make_unique<std::ostringstream>();
}

// For a temporary stream this runs at the end of the full statement, so the stamp shows when the
// line was completed, not when it was begun.
VQLogStream::~VQLogStream() {
  if (!stream_) return;
  VQLog::getInstance().addTaskToSave(
      VQLog::stampLine(foundation::Clock::current(), maskTokens(std::move(*stream_).str())));
}

VQLogStream& VQLogStream::operator<<(const std::string& text) {
  if (stream_) *stream_ << text;
  return *this;
}

VQLogStream& VQLogStream::operator<<(const char* text) {
  if (stream_ && text) *stream_ << text;
  return *this;
}

VQLog& VQLog::getInstance() {
  // Never destroyed: engine threads may log until the process ends.
  static VQLog* log = new VQLog();
  return *log;
}

// One worker per queue keeps lines in posting order. Listeners have their own queue so that a slow
// one does not hold up writing to the file.
VQLog::VQLog() : saveQueue_(makeTaskQueue(1, "vq-log-save")), listenerQueue_(makeTaskQueue(1, "vq-log-listen")) {
  foundation::AppLog::shared().say("VQCoreLog::VQCoreLog()\n");
}

VQLogStream VQLog::infoStream() { return VQLogStream(true); }

VQLogStream VQLog::errorStream() { return VQLogStream(true); }

VQLogStream VQLog::debugStream() { return VQLogStream(takesDebug()); }

std::string VQLog::stampLine(double epochSeconds, const std::string& text) {
  // Rounding to milliseconds comes before the split, so 1.9996 becomes 2000 ms and prints as
  // second 2 with 0 ms, not as second 1 with 1000 ms. Times before the epoch borrow a second:
  // -0.25 gives -250 ms, hence second -1 and 750 ms.
  int64_t totalMs = std::llround(epochSeconds * 1000.0);
  int64_t wholeSeconds = totalMs / 1000 - (totalMs % 1000 < 0 ? 1 : 0);
  int millis = static_cast<int>(totalMs - wholeSeconds * 1000);
  std::tm t = VQUtils::localTime(static_cast<double>(wholeSeconds));
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "[%d/%d/%d %d:%d:%d:%d]: ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, millis);
  // A page's log line is long: it is copied once here and moved on.
  std::string line;
  line.reserve(std::strlen(prefix) + text.size());
  line.append(prefix).append(text);
  return line;
}

void VQLog::echo(const std::string& line) {
  if (consoleEcho_.load()) foundation::AppLog::shared().say(line + "\n");
}

void VQLog::addTaskToSave(std::string line) {
  // Must precede the next statement, which moves line away. The console therefore gets the line on
  // the calling thread, while the file gets it later.
  echo(line);
  saveQueue_->addTask([this, limits = SaveLimits::current(), line = std::move(line)] { saveLog(line, limits); });
}

// Runs compose on the save worker, sparing the caller the cost of building the text, but stamps
// the line with the time of the call. Whatever compose refers to must still exist then, and it
// must not call flush() or setLogPath(), which would wait for the very worker it occupies.
void VQLog::addLineLater(std::function<std::string()> compose) {
  const double now = foundation::Clock::current();
  saveQueue_->addTask([this, now, limits = SaveLimits::current(), compose = std::move(compose)] {
    const std::string line = stampLine(now, maskTokens(compose()));
    echo(line);
    saveLog(line, limits);
  });
}

// Returns only after the worker has switched files, which is what lets the task refer to the local
// promise. Calling it from the save worker would wait forever.
void VQLog::setLogPath(const std::string& directory) {
  {
    std::lock_guard lock(logMutex_);
    logDirectory_ = directory;
  }
  // The file is reopened on the save worker, the only thread that writes it.
  std::promise<void> opened;
  saveQueue_->addTask([this, &opened, directory, limits = SaveLimits::current()] {
    file_.close();
    fileDirectory_ = directory;
    openCurrentFile();
    std::vector<std::string> pending;
    pending.swap(pendingLines_);
    // Goes to writeLine rather than saveLog because listeners were already given these lines when
    // they first arrived.
    for (const auto& line : pending) writeLine(line, limits);
    opened.set_value();
  });
  opened.get_future().wait();
}

std::string VQLog::logPath() const {
  std::lock_guard lock(logMutex_);
  return logDirectory_;
}

void VQLog::setLogLevel(int level) { level_.store(level); }

int VQLog::logLevel() const { return level_.load(); }

void VQLog::setEnableConsoleLog(bool enabled) { consoleEcho_.store(enabled); }

void VQLog::addLogCallback(VQLogCallbackInterface* callback) {
  if (callback == nullptr) return;
  std::lock_guard lock(listeners_.mutex);
  listeners_.items.insert(callback);
}

// Waits for a fan-out running on the listener worker, since that holds the same mutex throughout.
// Once this returns to another thread, the callback is not called again unless it is added anew.
void VQLog::removeLogCallback(VQLogCallbackInterface* callback) {
  std::lock_guard lock(listeners_.mutex);
  listeners_.items.erase(callback);
}

// Queues a marker and waits for it; as the single worker runs tasks in order, lines queued earlier
// have been handled by then. It does not wait for the listeners' queue, and must not be called
// from the save worker.
void VQLog::flush() {
  std::promise<void> done;
  saveQueue_->addTask([&done] { done.set_value(); });
  done.get_future().wait();
}

// Taken when a line is queued, so a later change of the tunables does not affect lines already
// waiting.
VQLog::SaveLimits VQLog::SaveLimits::current() {
  const VQTunables tunables = VQTunables::current();
  return {tunables.logPendingLinesMax, tunables.logRotateBytes, tunables.logKeptFiles};
}

// Runs on the save worker only. The listener set is read again when the queued call runs, so a
// listener removed in between does not get the line.
void VQLog::saveLog(const std::string& line, const SaveLimits& limits) {
  bool heard = false;
  {
    std::lock_guard lock(listeners_.mutex);
    heard = !listeners_.items.empty();
  }
  // A copy for the listeners only when there are any.
  if (heard) {
    listenerQueue_->addTask([this, line] {
      std::lock_guard lock(listeners_.mutex);
      for (auto* listener : listeners_.items) listener->onLogData(line);
    });
  }
  if (fileDirectory_.empty()) {
    // No directory yet: keep the line for setLogPath rather than writing it
    // to a file at the root of the file system.
    if (static_cast<int>(pendingLines_.size()) < limits.pendingLinesMax) {
      pendingLines_.push_back(line);
    }
    return;
  }
  writeLine(line, limits);
}

void VQLog::writeLine(const std::string& line, const SaveLimits& limits) {
  // If the file was deleted from outside, the open stream would go on writing to a file with no
  // name, so each line checks and reopens first.
  if (!VQUtils::fileExists(currentFilePath())) {
    file_.close();
    openCurrentFile();
    writtenBytes_ = 0;
  }
  file_ << line << '\n';
  file_.flush();
  writtenBytes_ += static_cast<int64_t>(line.size());
  // The test follows the write, so a line is never split between files: with a limit of 100 and 95
  // bytes written, a 10-byte line still goes into this file, and 105 then triggers the rotation.
  if (writtenBytes_ > limits.rotateBytes) rotateLogFile(limits.keptFiles);
}

void VQLog::openCurrentFile() {
  std::string path = currentFilePath();
  // A failed earlier open or write leaves error flags that would block further output. Append mode
  // keeps the content of a previous run, and its size counts towards the next rotation.
  file_.clear();
  file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
  writtenBytes_ = VQUtils::fileSize(path);
}

std::string VQLog::currentFilePath() const { return fileDirectory_ + "/" + kBaseName + kCurrentSuffix; }

std::string VQLog::rotatedFileName() const {
  std::tm t = VQUtils::localTime(foundation::Clock::current());
  char stamp[128];
  std::snprintf(stamp, sizeof stamp, "%s_%04d-%02d-%02d_%02d-%02d-%02d", kBaseName, t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string base = stamp;
  // Several rotations within one second must not overwrite each other: a
  // clash takes the counter after the highest one of that second, so newer
  // files always sort after older ones.
  int highest = -1;
  for (const auto& name : listLogFilesIn(fileDirectory_)) {
    if (name.compare(0, base.size(), base) != 0) continue;
    // The listing holds valid log names only, so a character always follows the stamp. A name
    // without a counter counts as 0, making the first clash _001; if _001 exists too, the result
    // is _002. Since '.' sorts before '_', the file without a counter stays the oldest of its
    // second.
    highest = std::max(highest, name[base.size()] == '_' ? std::atoi(name.c_str() + base.size() + 1) : 0);
  }
  if (highest < 0) return base + kCurrentSuffix;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%03d", highest + 1);
  return base + suffix + kCurrentSuffix;
}

// Closing first matters, because an open stream would follow the renamed file. Old files are
// removed after the move, so the newly rotated one counts towards keptFiles.
void VQLog::rotateLogFile(int keptFiles) {
  file_.close();
  VQUtils::moveFile(currentFilePath(), fileDirectory_ + "/" + rotatedFileName());
  removeOldestRotatedFiles(keptFiles);
  openCurrentFile();
  writtenBytes_ = 0;
}

void VQLog::removeOldestRotatedFiles(int keptFiles) {
  const std::string current = std::string(kBaseName) + kCurrentSuffix;
  std::vector<std::string> rotated;
  for (auto& name : listLogFilesIn(fileDirectory_)) {
    if (name != current) rotated.push_back(name);
  }
  const size_t kept = static_cast<size_t>(std::max(0, keptFiles));
  if (rotated.size() <= kept) return;
  // Zero-padded stamps sort oldest first.
  std::sort(rotated.begin(), rotated.end());
  // With five rotated files and three to keep, i takes 0 and 1, so the two oldest go. A limit of
  // zero or less removes them all; the current file is never among them.
  for (size_t i = 0; i + kept < rotated.size(); ++i) VQUtils::removePath(fileDirectory_ + "/" + rotated[i]);
}

// Decides which files may be deleted by rotation or packed into the archive, so unrelated files in
// the directory are left alone. The stamp is checked by shape, not by value: a month of 99 passes.
// Its 14 digits and 5 separators move p on by 19.
bool VQLog::isLogFileName(const std::string& name) {
  const std::string base = kBaseName;
  const std::string suffix = kCurrentSuffix;
  if (name == base + suffix) return true;
  // base "_" YYYY-MM-DD_hh-mm-ss [ "_" digits ] ".log"
  if (name.compare(0, base.size() + 1, base + "_") != 0) return false;
  size_t p = base.size() + 1;
  static const int kFieldWidths[] = {4, 2, 2, 2, 2, 2};
  static const char kFieldEnds[] = {'-', '-', '_', '-', '-', '\0'};
  for (int i = 0; i < 6; ++i) {
    if (!allDigits(name, p, kFieldWidths[i])) return false;
    p += kFieldWidths[i];
    if (kFieldEnds[i] != '\0') {
      if (p >= name.size() || name[p] != kFieldEnds[i]) return false;
      ++p;
    }
  }
  if (p < name.size() && name[p] == '_') {
    size_t digits = p + 1;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == p + 1) return false;
    p = digits;
  }
  // Compares the whole remainder, so a name ending in ".log.gz" is refused.
  return name.compare(p, std::string::npos, suffix) == 0;
}

std::vector<std::string> VQLog::listLogFiles() const { return listLogFilesIn(logPath()); }

// Names come in directory order, not by age; callers that need an order must sort. An empty or
// unreadable directory gives an empty list.
std::vector<std::string> VQLog::listLogFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (directory.empty()) return names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (isLogFileName(name)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string VQLog::compressLogFiles(const std::string& archiveName) {
  // Lines still queued must reach the file before it is packed; for this reason the save worker
  // must not call this function.
  flush();
  const std::string directory = logPath();
  const std::string archive = directory + "/" + archiveName;
  VQFileCompressor compressor;
  compressor.open(archive);
  for (const auto& name : listLogFiles()) compressor.compressFile(directory + "/" + name);
  compressor.close();
  return archive;
}

VQFileCompressor::~VQFileCompressor() { close(); }

bool VQFileCompressor::open(const std::string& path) {
  close();
  file_ = gzopen(path.c_str(), "wb");
  return file_ != nullptr;
}

bool VQFileCompressor::compressFile(const std::string& path) {
  std::ifstream source(path, std::ios::binary);
  // Checked before the separator is written, so a missing file leaves no heading in the archive.
  if (!VQUtils::fileExists(path) || !source) return false;
  auto* gz = static_cast<gzFile>(file_);
  if (gz != nullptr) {
    std::string separator = kSeparatorStart + path + kSeparatorEnd;
    gzwrite(gz, separator.data(), static_cast<unsigned>(separator.size()));
  }
  std::vector<char> block(kBlockBytes);
  while (source) {
    source.read(block.data(), static_cast<std::streamsize>(block.size()));
    auto count = static_cast<int>(source.gcount());
    // A file whose size is an exact multiple of the block ends with an empty read, which must not
    // reach gzwrite.
    if (count == 0) break;
    if (gz == nullptr || gzwrite(gz, block.data(), static_cast<unsigned>(count)) < count) return false;
  }
  return true;
}

// gzclose writes the remaining compressed data and the trailer, so the archive is complete only
// after this. Resetting the pointer makes a second call, such as the destructor's, harmless.
void VQFileCompressor::close() {
  if (file_ != nullptr) {
    gzclose(static_cast<gzFile>(file_));
    file_ = nullptr;
  }
}

}  // namespace velquo
