#pragma once
// VQPathUtil: where the engine keeps its files below one work directory: the
// log directory, the per-user database files and the attachment folders.
// Directories it appends itself are created (one level, 0755) when missing;
// directories given explicitly are used unchanged.
//
// Thread safety: immutable after construction; may be read from any thread.

#include <string>

namespace velquo {

class VQPathUtil {
 public:
  // Any argument may be empty: the work directory then is ".", the log
  // directory "<work>/velquoLog" and the app data directory "<work>/appdata".
  VQPathUtil(const std::string& workPath, const std::string& logPath, const std::string& appDataPath);
  virtual ~VQPathUtil() = default;

  const std::string& workPath() const { return workPath_; }
  const std::string& logPath() const { return logPath_; }
  // "<work>/velquoDB", created when missing.
  std::string databasePath() const;
  // "<work>/velquoDB/<userName>.db".
  std::string userDatabasePath(const std::string& userName) const;
  // "<appdata>/<first>/<second>", both levels created when missing.
  std::string appDataPath(const std::string& first, const std::string& second) const;

 private:
  std::string workPath_;
  std::string logPath_;
  std::string appDataPath_;
};

}  // namespace velquo
