#pragma once
// TemporaryFolder: a new, empty folder of its own under the system's
// temporary folder, removed with everything in it when the object goes.
// The test environment's home is one; a test that needs a folder apart from
// the home (a second work folder, a folder outliving one engine) makes more.
// Product code never uses it.
//
// Thread safety: create and destroy on one thread; path() from any thread.

#include <string>

namespace supporttest {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace supporttest
