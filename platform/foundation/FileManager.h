#pragma once
// FileManager: the app's home folder and the file operations the app needs.
//
// The home holds "Documents", "Library/Caches", "Library/Preferences" and
// "tmp". It is configurable (setHomeDirectory); by default it is the folder
// named by the environment variable kHomeEnvironmentVariable, else
// "~/.travellive". Tests get a fresh temporary home (TestEnvironment).
//
// Thread safety: every member may be called from any thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

class FileManager {
 public:
  static std::string homeDirectory();
  static void setHomeDirectory(const std::string& path);
  // The standard folders; each is created when first asked for.
  static std::string documentsDirectory();   // home/Documents
  static std::string libraryDirectory();     // home/Library
  static std::string cachesDirectory();      // home/Library/Caches
  static std::string preferencesDirectory(); // home/Library/Preferences
  static std::string temporaryDirectory();   // home/tmp

  // Joins two path parts with exactly one "/" between them.
  static std::string appendingPathComponent(const std::string& base, const std::string& component);

  static bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);
  // Creates the folder and any missing parents.
  static bool createDirectoryAtPath(const std::string& path);
  // Removes a file or a folder with everything in it.
  static bool removeItemAtPath(const std::string& path);
  static bool moveItemAtPath(const std::string& from, const std::string& to);
  static bool copyItemAtPath(const std::string& from, const std::string& to);
  // Names inside a folder (no "." or ".."), sorted; empty when unreadable.
  static std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path);
  // Size of a file in bytes, or of a folder's files added up.
  static std::uint64_t sizeAtPath(const std::string& path);

  static std::optional<Data> contentsAtPath(const std::string& path);
  // Writes durably: a temporary file in the same folder (mode `mode`),
  // fsync, rename over `path`, fsync of the folder. A crash at any moment
  // leaves either the old or the new file whole.
  static bool writeAtomically(const std::string& path, const Data& bytes, unsigned mode = 0600);
};

}  // namespace foundation
