#pragma once
// Helpers shared by the engine runtime tests: a scratch directory removed at
// the end of the test, a fixed time zone and a virtual clock.

#include <stdlib.h>

#include <memory>
#include <string>

#include "engine/runtime/VQUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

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

// Sets the process's default time zone for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : old_(foundation::TimeZone::defaultName()) {
    foundation::TimeZone::setDefault(zone);
  }
  ~ScopedTimeZone() { foundation::TimeZone::setDefault(old_); }

 private:
  std::string old_;
};

// Installs a virtual clock as the process clock for the life of the object.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(double start = foundation::VirtualClock::kDefaultStart)
      : clock_(std::make_shared<foundation::VirtualClock>(start)), previous_(foundation::Clock::shared()) {
    foundation::Clock::setShared(clock_);
  }
  ~ScopedVirtualClock() { foundation::Clock::setShared(previous_); }
  foundation::VirtualClock& clock() { return *clock_; }

 private:
  std::shared_ptr<foundation::VirtualClock> clock_;
  std::shared_ptr<foundation::Clock> previous_;
};

}  // namespace velquo::enginetest
