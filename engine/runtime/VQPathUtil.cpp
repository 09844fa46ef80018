#include "engine/runtime/VQPathUtil.h"

#include "engine/runtime/VQUtils.h"

namespace velquo {
namespace {

constexpr const char* kLogFolder = "/velquoLog";
constexpr const char* kAppDataFolder = "/appdata";
constexpr const char* kDatabaseFolder = "/velquoDB";
constexpr const char* kDatabaseExtension = ".db";

// An explicit directory is used as given; a default one is created.
std::string chosenDirectory(const std::string& given, const std::string& fallback) {
  if (!given.empty()) return given;
  VQUtils::makeDirectory(fallback);
  return fallback;
}

// A caller-named level (user name, conversation id) stays one level inside
// its parent: separators are replaced and "." or ".." cannot climb out.
std::string safeLevel(const std::string& name) {
  std::string level = name;
  for (char& c : level) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (level.empty() || level == "." || level == "..") level.insert(0, "_");
  return level;
}

}  // namespace

VQPathUtil::VQPathUtil(const std::string& workPath, const std::string& logPath, const std::string& appDataPath)
    : workPath_(workPath.empty() ? "." : workPath),
      logPath_(chosenDirectory(logPath, workPath_ + kLogFolder)),
      appDataPath_(chosenDirectory(appDataPath, workPath_ + kAppDataFolder)) {}

std::string VQPathUtil::databasePath() const {
  std::string path = workPath_ + kDatabaseFolder;
  VQUtils::makeDirectory(path);
  return path;
}

std::string VQPathUtil::userDatabasePath(const std::string& userName) const {
  return databasePath() + "/" + safeLevel(userName) + kDatabaseExtension;
}

std::string VQPathUtil::appDataPath(const std::string& first, const std::string& second) const {
  std::string firstLevel = appDataPath_ + "/" + safeLevel(first);
  VQUtils::makeDirectory(firstLevel);
  std::string path = firstLevel + "/" + safeLevel(second);
  VQUtils::makeDirectory(path);
  return path;
}

}  // namespace velquo
