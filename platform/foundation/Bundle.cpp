/*
 * Keeps one process-wide record of a resource folder and an information dictionary behind a single
 * mutex, and answers lookups from it. setMainBundle replaces both parts under one lock, and the
 * getters return by value, so callers never hold a reference into the shared record. While no
 * folder is set, resource paths resolve under the home directory.
 */
#include "platform/foundation/Bundle.h"

#include <mutex>

#include "platform/foundation/FileManager.h"

namespace foundation {

namespace {

struct MainBundle {
  std::string resourcePath;  // empty: the "Bundle" folder of the home
  Value info;
};

std::mutex& bundleMutex() {
  static std::mutex m;
  return m;
}

MainBundle& mainBundle() {
  static MainBundle bundle;
  return bundle;
}

// True when a resource name stays inside the resource folder.
bool isPlainName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Whole segments are compared, so "a/../b" is refused while "a..b" passes.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string Bundle::resourcePath() {
  std::lock_guard<std::mutex> lock(bundleMutex());
  const std::string& path = mainBundle().resourcePath;
  return path.empty() ? FileManager::appendingPathComponent(FileManager::homeDirectory(), "Bundle") : path;
}

Value Bundle::infoDictionary() {
  std::lock_guard<std::mutex> lock(bundleMutex());
  return mainBundle().info;
}

// infoDictionary() takes the mutex itself, and that mutex is not recursive, so this must not be
// called with it held.
Value Bundle::objectForInfoDictionaryKey(const std::string& key) { return infoDictionary()[key]; }

std::string Bundle::bundleIdentifier() {
  std::string id = objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
  return id.empty() ? kDefaultBundleIdentifier : id;
}

void Bundle::setMainBundle(const std::string& resourcePath, Value infoDictionary) {
  std::lock_guard<std::mutex> lock(bundleMutex());
  mainBundle().resourcePath = resourcePath;
  mainBundle().info = infoDictionary.isDictionary() ? std::move(infoDictionary) : Value::makeDictionary();
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type) {
  std::string file = type.empty() ? name : name + "." + type;
  // The check runs on the joined name, since an empty name with type "." also becomes "..".
  if (!isPlainName(file)) return std::string();
  std::string path = FileManager::appendingPathComponent(resourcePath(), file);
  return FileManager::fileExistsAtPath(path) ? path : std::string();
}

}  // namespace foundation
