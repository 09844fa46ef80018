#pragma once
// LocalFileManage: paths inside the app's home, tests, creation and removal
// of files and folders, sizes of files, folders and the disk, and listings of
// a folder's files by extension. Failures are not reported: failed file
// operations do nothing, sizes of unreadable paths are 0 and listings of
// unreadable folders are empty.
//
// Thread safety: stateless; callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LocalFileManage {
 public:
  static std::string getPathInsideDocumentsFolder(const std::string& name);
  static std::string getPathInsideLibraryCachesFolder(const std::string& name);
  static bool isExistFile(const std::string& path);
  // Creates the folder and its missing parents when nothing is at the path.
  static void createFolder(const std::string& path);
  // Removes a file or folder when something is at the path.
  static void deleteFile(const std::string& path);

  static float bytesTransformToM(float bytes);
  static float bytesTransformToG(float bytes);
  // Free and total size, in gigabytes, of the file system holding the home.
  static float freeDiskSpace();
  static float totalDiskSpace();
  // Size of the entry itself (a symbolic link is not followed); 0 when it
  // cannot be examined.
  static std::uint64_t fileSizeAtPath(const std::string& path);
  // Sum of the sizes of every entry below the folder, at any depth; 0 when
  // nothing is at the path.
  static std::uint64_t folderSizeAtPath(const std::string& path);
  // current / total; 0 when the total is 0.
  static float getProgress(std::int64_t total, std::int64_t current);

  // The file name of a file URL (or path) without its extension: the last
  // path component up to the character before the first occurrence of its
  // extension. nullopt when the path has no "/", or the name has no
  // extension or nothing before it.
  static std::optional<std::string> getTrueFileName(const std::string& fileURL);
  // The text before the last "/", or nullopt when there is none.
  static std::optional<std::string> getFolderOfTheFile(const std::string& path);
  // True for a bundle name: a text without any "/".
  static bool thePathIsMainBundleOrNot(const std::string& text);
  // The folder's entries (not recursive) whose names contain "." + extension
  // anywhere; as "folder/name" when includeFolderPath is set.
  static std::vector<std::string> getFileNameInFolderPath(const std::string& folderPath,
                                                          const std::string& extension, bool includeFolderPath);
};
