/*
 * Creates a uniquely named folder and deletes it on destruction.
 */
#include "tests/support/TemporaryFolder.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/foundation/FileManager.h"

namespace supporttest {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tl-test-XXXXXX").string();
  // mkdtemp fills in the name in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  if (!path_.empty()) foundation::FileManager::removeItemAtPath(path_);
}

}  // namespace supporttest
