/*
 * Builds paths, measures files and disks, and takes file names apart, keeping no state between
 * calls. Creation and removal first test whether something is at the path. Folder sizes are summed
 * from the single-entry size, and both disk figures pass through the same byte conversion. The
 * name and folder helpers work on the text alone and do not look at the disk.
 */
#include "Src/ui/LocalFileManage.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <filesystem>

#include "platform/foundation/FileManager.h"

using foundation::FileManager;

namespace {

constexpr float kBytesPerKilo = 1024.0f;

// A float carries 24 significant bits, so large byte counts are rounded before the division.
float gigabytes(std::uint64_t bytes) { return LocalFileManage::bytesTransformToG(static_cast<float>(bytes)); }

// The path of a URL text ("file:///a/b.png" gives "/a/b.png"), with percent
// escapes decoded; a text without a scheme is taken as a path already.
std::string urlPath(const std::string& url) {
  std::string path = url;
  if (std::size_t scheme = url.find("://"); scheme != std::string::npos) {
    std::size_t slash = url.find('/', scheme + 3);
    path = slash == std::string::npos ? "" : url.substr(slash);
    // Cut before decoding, so an escaped "?" or "#" that belongs to a file name survives.
    path = path.substr(0, path.find_first_of("?#"));
  }
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Needs two hex digits after the percent sign, which also keeps stoi from throwing; an
    // incomplete escape is copied as it stands. "%20" becomes a space.
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

}  // namespace

std::string LocalFileManage::getPathInsideDocumentsFolder(const std::string& name) {
  return FileManager::appendingPathComponent(FileManager::documentsDirectory(), name);
}

std::string LocalFileManage::getPathInsideLibraryCachesFolder(const std::string& name) {
  return FileManager::appendingPathComponent(FileManager::cachesDirectory(), name);
}

bool LocalFileManage::isExistFile(const std::string& path) { return FileManager::fileExistsAtPath(path); }

void LocalFileManage::createFolder(const std::string& path) {
  if (!isExistFile(path)) FileManager::createDirectoryAtPath(path);
}

void LocalFileManage::deleteFile(const std::string& path) {
  if (isExistFile(path)) FileManager::removeItemAtPath(path);
}

float LocalFileManage::bytesTransformToM(float bytes) { return bytes / kBytesPerKilo / kBytesPerKilo; }

float LocalFileManage::bytesTransformToG(float bytes) { return bytes / kBytesPerKilo / kBytesPerKilo / kBytesPerKilo; }

float LocalFileManage::freeDiskSpace() {
  struct statvfs fs {};
  if (::statvfs(FileManager::homeDirectory().c_str(), &fs) != 0) return 0;
  // f_bavail counts the blocks open to ordinary processes, in units of f_frsize. Widening before
  // the multiplication avoids overflow where the block count is a 32-bit type. 1,000,000 blocks of
  // 4096 bytes give about 3.81.
  return gigabytes(static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize);
}

float LocalFileManage::totalDiskSpace() {
  struct statvfs fs {};
  if (::statvfs(FileManager::homeDirectory().c_str(), &fs) != 0) return 0;
  return gigabytes(static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize);
}

std::uint64_t LocalFileManage::fileSizeAtPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t LocalFileManage::folderSizeAtPath(const std::string& path) {
  namespace fs = std::filesystem;
  if (!isExistFile(path)) return 0;
  std::error_code ec;
  std::uint64_t total = 0;
  // Errors go to ec instead of being thrown; one met on the way ends the walk, and the sum so far
  // is returned. Subfolders add their own entry size as well as their contents. A path to a plain
  // file cannot be iterated and gives 0.
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    total += fileSizeAtPath(it->path().string());
  }
  return total;
}

float LocalFileManage::getProgress(std::int64_t total, std::int64_t current) {
  if (total == 0) return 0;
  // Converted first, since integer division would drop the fraction: 1 of 4 gives 0.25. The result
  // is not limited to 1.
  return static_cast<float>(current) / static_cast<float>(total);
}

std::optional<std::string> LocalFileManage::getTrueFileName(const std::string& fileURL) {
  std::string path = urlPath(fileURL);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string name = path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // A name ending in a dot counts as having no extension.
  if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
  // Always found, as the extension is part of the name. "/a/my%20song.mp3" gives the name "my
  // song.mp3", "mp3" is found at 8, and the first 7 characters, "my song", are returned. With
  // "a.png.png" the earlier match wins and gives "a".
  std::size_t found = name.find(name.substr(dot + 1));
  if (found == 0) return std::nullopt;
  return name.substr(0, found - 1);
}

std::optional<std::string> LocalFileManage::getFolderOfTheFile(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/a" gives an empty string, not nullopt, and "a/b/" gives "a/b".
  return path.substr(0, slash);
}

bool LocalFileManage::thePathIsMainBundleOrNot(const std::string& text) { return text.find('/') == std::string::npos; }

std::vector<std::string> LocalFileManage::getFileNameInFolderPath(const std::string& folderPath,
                                                                  const std::string& extension,
                                                                  bool includeFolderPath) {
  std::vector<std::string> names;
  // An empty extension leaves just ".", which matches every name containing a dot.
  const std::string needle = "." + extension;
  for (const std::string& name : FileManager::contentsOfDirectoryAtPath(folderPath)) {
    if (name.find(needle) == std::string::npos) continue;
    // The slash is added unconditionally, so pass folderPath without a trailing one.
    names.push_back(includeFolderPath ? folderPath + "/" + name : name);
  }
  return names;
}
