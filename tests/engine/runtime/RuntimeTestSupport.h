#pragma once
// Helpers shared by the engine tests: a scratch directory removed at the end
// of the test. The clock and time zone come from the test environment.

#include <stdlib.h>

#include <string>

#include "engine/runtime/VQUtils.h"

namespace velquo::enginetest {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vqrt-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { VQUtils::removePath(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace velquo::enginetest
