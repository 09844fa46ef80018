#pragma once
// TestEnvironment: a fresh, deterministic Foundation for one test. While it
// lives, the shared clock is a VirtualClock, the home is a new temporary
// folder, the default time zone is fixed, the bundle is a test bundle and the
// main run loop, user defaults and default notification center start empty.
// Destruction drops pending main-thread work, restores the previous clock,
// home, zone and bundle, and deletes the temporary home. Product code never
// uses it.
//
// Thread safety: create and destroy on the test's main thread.

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

namespace supporttest {

class TestEnvironment {
 public:
  static constexpr const char* kTimeZone = "Asia/Shanghai";
  static constexpr const char* kBundleIdentifier = "com.travellive.tests";

  TestEnvironment();
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  foundation::VirtualClock& clock() { return *clock_; }
  const std::string& home() const { return home_; }
  // Moves virtual time and runs what falls due on the main run loop.
  void advance(double seconds);
  bool runUntilIdle();

 private:
  std::shared_ptr<foundation::VirtualClock> clock_;
  std::shared_ptr<foundation::Clock> previousClock_;
  std::string home_;
  std::string previousHome_;
  std::string previousZone_;
  std::string previousResourcePath_;
  foundation::Value previousInfo_;
};

}  // namespace supporttest
