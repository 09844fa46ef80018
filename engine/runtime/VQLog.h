#pragma once
// VQLog: the engine's one process-wide log. A line is composed on the
// caller's thread through a VQLogStream, stamped with the local time to the
// millisecond ("[2026/1/3 9:5:7:42]: text"), optionally echoed to the app's
// log (its standard error, foundation::AppLog), and written to
// "<logdir>/velquo.log" by a single worker thread so callers never wait for
// the disk. Past 0x1fffff bytes the file is moved
// aside as "velquo_YYYY-MM-DD_hh-mm-ss.log" (a counter "_NNN" is added only
// when that name is taken) and at most three rotated files are kept.
//
// Lines ended before setLogPath are kept in memory (up to a limit) and written
// once the directory is known. A secret that a line carries after "Bearer ",
// "$t$", "\"access_token\":\"" or "\"password\":\"" is masked; callers mask
// any other secret with VQUtils::maskSecret.
//
// Usage: VQLog::getInstance().infoStream() << "login: " << code;
// The line ends (and is queued) at the end of the full expression.
//
// Thread safety: every operation may be called from any thread. Lines reach
// the file and the listeners in the order they were ended.

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTaskQueue.h"

namespace velquo {

// Receives every finished line, stamped, on the log's listener thread.
class VQLogCallbackInterface {
 public:
  virtual ~VQLogCallbackInterface() = default;
  virtual void onLogData(const std::string& line) = 0;
};

// One line being composed. A filtered line (debug at a level other than 0)
// holds nothing, allocates nothing and writes nothing.
class VQLogStream {
 public:
  explicit VQLogStream(bool open);
  VQLogStream(VQLogStream&& other) noexcept = default;
  VQLogStream& operator=(VQLogStream&&) = delete;
  VQLogStream(const VQLogStream&) = delete;
  ~VQLogStream();

  bool isOpen() const { return stream_ != nullptr; }

  VQLogStream& operator<<(const std::string& text);
  VQLogStream& operator<<(const char* text);
  // Numbers in plain decimal, a bool as 1 or 0, a char as itself.
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  VQLogStream& operator<<(T value) {
    if (stream_) *stream_ << value;
    return *this;
  }

 private:
  std::unique_ptr<std::ostringstream> stream_;
};

class VQLog {
 public:
  // The base name of every log file.
  static constexpr const char* kBaseName = "velquo";

  // The one log of the process, created on first use (thread-safe) and kept
  // for the life of the process.
  static VQLog& getInstance();

  VQLog(const VQLog&) = delete;
  VQLog& operator=(const VQLog&) = delete;

  VQLogStream infoStream();
  VQLogStream errorStream();
  // Open only at log level 0.
  VQLogStream debugStream();
  // True when debug lines are written (log level 0).
  bool takesDebug() const { return level_.load() == 0; }

  // Echo to the app's log (when enabled) and queue the stamped line.
  void addTaskToSave(std::string line);
  // Queues a line whose text `compose` builds on the save worker, from its
  // own copies: a long text costs its caller nothing. The line is stamped
  // with the time of this call, keeps its place among the queued lines and
  // is masked and echoed like any other.
  void addLineLater(std::function<std::string()> compose);

  // Sets the log directory and opens "<dir>/velquo.log" for appending,
  // counting its present size; writes the lines kept so far. Returns once
  // the file is open.
  void setLogPath(const std::string& directory);
  std::string logPath() const;
  void setLogLevel(int level);
  int logLevel() const;
  void setEnableConsoleLog(bool enabled);

  void addLogCallback(VQLogCallbackInterface* callback);
  void removeLogCallback(VQLogCallbackInterface* callback);

  // Returns once every line ended before the call has been written.
  void flush();

  // Names (not paths) of the log's own files in the log directory: the
  // current file and the rotated ones, in directory order.
  std::vector<std::string> listLogFiles() const;
  // Packs every log file into a gzip archive "<dir>/<archiveName>" and
  // returns its path. Lines ended before the call are written first.
  std::string compressLogFiles(const std::string& archiveName);

  // The stamped form of a line at a clock reading (seconds since the epoch).
  static std::string stampLine(double epochSeconds, const std::string& text);
  // True for "velquo.log" and the rotated names only.
  static bool isLogFileName(const std::string& name);

 private:
  VQLog();

  void echo(const std::string& line);
  // The tunables the save worker follows, read on the thread that logs (the
  // worker never reaches the tunables, a single instance, itself).
  struct SaveLimits {
    int pendingLinesMax = 0;
    int64_t rotateBytes = 0;
    int keptFiles = 0;
    static SaveLimits current();
  };

  void saveLog(const std::string& line, const SaveLimits& limits);
  void writeLine(const std::string& line, const SaveLimits& limits);
  void openCurrentFile();
  void rotateLogFile(int keptFiles);
  std::string currentFilePath() const;
  std::string rotatedFileName() const;
  void removeOldestRotatedFiles(int keptFiles);

  // Guards the directory.
  mutable std::recursive_mutex logMutex_;
  std::string logDirectory_;
  std::atomic<int> level_{0};
  std::atomic<bool> consoleEcho_{false};

  static std::vector<std::string> listLogFilesIn(const std::string& directory);

  // Touched only on the save queue's worker: the directory the current file
  // was opened in (empty until setLogPath's reopening ran) and the file.
  std::string fileDirectory_;
  std::ofstream file_;
  int64_t writtenBytes_ = 0;
  std::vector<std::string> pendingLines_;

  VQSet<VQLogCallbackInterface*> listeners_;
  std::shared_ptr<VQTaskQueue> saveQueue_;
  std::shared_ptr<VQTaskQueue> listenerQueue_;
};

// Packs files into one gzip archive, each after a separator line naming it.
// Not thread-safe: one owner at a time.
class VQFileCompressor {
 public:
  // Size of the blocks read from a source file.
  static constexpr size_t kBlockBytes = 10240;

  VQFileCompressor() = default;
  virtual ~VQFileCompressor();
  VQFileCompressor(const VQFileCompressor&) = delete;
  VQFileCompressor& operator=(const VQFileCompressor&) = delete;

  // Opens (replacing) a gzip file for writing; true when it opened.
  bool open(const std::string& path);
  // Appends the separator and the file's bytes; false when the file is
  // missing or unreadable, or the archive took fewer bytes than given.
  bool compressFile(const std::string& path);
  void close();

 private:
  void* file_ = nullptr;  // gzFile
};

}  // namespace velquo
