/*
 * Keeps the home folder's path and wraps file work so that failures come back as false, zero, an
 * empty list or nullopt. The path sits in one slot guarded by one mutex; standardFolder copies it
 * out through homeDirectory and then creates the folder with the mutex released. Reading and
 * atomic writing use POSIX calls directly, the rest goes through std::filesystem with error codes.
 */
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace foundation {

namespace fs = std::filesystem;

namespace {

std::mutex& homeMutex() {
  static std::mutex m;
  return m;
}

std::string defaultHome() {
  // A variable that is set but empty counts as unset, here and for HOME below.
  if (const char* env = std::getenv(kHomeEnvironmentVariable); env && *env) return env;
  const char* user = std::getenv("HOME");
  return FileManager::appendingPathComponent(user && *user ? user : "/tmp", kDefaultHomeFolderName);
}

// Call with homeMutex held. The default is worked out at the first call, so later changes to the
// environment have no effect. defaultHome runs under that mutex and must not call homeDirectory,
// which would lock it again.
std::string& homeSlot() {
  static std::string home = defaultHome();
  return home;
}

// A standard folder of the home, created on first need.
std::string standardFolder(const char* sub) {
  std::string path = FileManager::appendingPathComponent(FileManager::homeDirectory(), sub);
  // The result is not checked: the path is returned even when the folder could not be made, and
  // the caller's own file operation then fails.
  FileManager::createDirectoryAtPath(path);
  return path;
}

// write may take fewer bytes than asked. If 4 of 10 are taken, the next call starts at byte 4 with
// 6 left; a call interrupted by a signal is repeated.
bool writeAll(int fd, const Data& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool fsyncFolder(const std::string& folder) {
  // The parent path of a bare file name is empty, which means the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string FileManager::homeDirectory() {
  std::lock_guard<std::mutex> lock(homeMutex());
  return homeSlot();
}

void FileManager::setHomeDirectory(const std::string& path) {
  std::lock_guard<std::mutex> lock(homeMutex());
  homeSlot() = path;
}

std::string FileManager::documentsDirectory() { return standardFolder("Documents"); }
std::string FileManager::libraryDirectory() { return standardFolder("Library"); }
std::string FileManager::cachesDirectory() { return standardFolder("Library/Caches"); }
std::string FileManager::preferencesDirectory() { return standardFolder("Library/Preferences"); }
std::string FileManager::temporaryDirectory() { return standardFolder("tmp"); }

// "/a//" and "/b" give "/a/b"; "/" and "b" give "/b". An empty part returns the other one
// unchanged, and a component of slashes alone adds nothing.
std::string FileManager::appendingPathComponent(const std::string& base, const std::string& component) {
  if (base.empty()) return component;
  if (component.empty()) return base;
  std::string out = base;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  std::size_t start = component.find_first_not_of('/');
  if (start == std::string::npos) return out;
  if (out != "/") out += '/';
  return out + component.substr(start);
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  bool exists = !ec && fs::exists(st);
  if (isDirectory) *isDirectory = exists && fs::is_directory(st);
  return exists;
}

bool FileManager::createDirectoryAtPath(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories reports false for a folder that already exists, so success is judged by
  // whether a folder is there now.
  return !ec && fs::is_directory(path, ec);
}

bool FileManager::removeItemAtPath(const std::string& path) {
  std::error_code ec;
  // A missing path removes 0 items and gives false. On error remove_all returns the largest
  // unsigned value, which is above 0, so ec has to be tested as well.
  return fs::remove_all(path, ec) > 0 && !ec;
}

bool FileManager::moveItemAtPath(const std::string& from, const std::string& to) {
  std::error_code ec;
  // rename would replace an existing file, hence the test before it.
  if (fs::exists(to, ec)) return false;  // as Foundation: never replaces
  fs::rename(from, to, ec);
  return !ec;
}

bool FileManager::copyItemAtPath(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) return false;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  return !ec;
}

std::vector<std::string> FileManager::contentsOfDirectoryAtPath(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // If the folder cannot be opened the iterator equals end; an error midway keeps the names read
  // so far.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::uint64_t FileManager::sizeAtPath(const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  std::uint64_t total = 0;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code lets one unreadable entry be skipped without ending the walk, which
    // stops on ec.
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

std::optional<Data> FileManager::contentsAtPath(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Data bytes;
  std::uint8_t buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // a folder, or a read error
      ::close(fd);
      return std::nullopt;
    }
    // End of file. An empty file therefore gives empty Data, not nullopt.
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

bool FileManager::writeAtomically(const std::string& path, const Data& bytes, unsigned mode) {
  const std::string folder = fs::path(path).parent_path().string();
  // The temporary file sits beside the target because rename replaces atomically only within one
  // file system.
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released even when an earlier
  // step failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is an entry in the folder, so the folder is synced too. A false from here comes
  // after path already holds the new bytes.
  return fsyncFolder(folder);
}

}  // namespace foundation
