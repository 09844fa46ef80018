#pragma once
// TestEnvironment: a fresh, deterministic process for one test. While it
// lives, the shared clock is a VirtualClock, the home is a new temporary
// folder, the default time zone is fixed, the bundle is a test bundle, and
// every single instance (foundation::SingleInstances: the app's services, the
// engine's tunables, the device stand-ins, the toolkit, the main run loop,
// user defaults and default notification center) starts as in a new process.
// Destruction waits for the work the test sent to the global queue to end
// (a test still running some there fails), then resets the single instances
// again, in the test's own home and on its clock, then restores the previous
// clock, home, zone and bundle and deletes the temporary home. A fixture therefore sets only what it needs and
// never resets a single instance itself. Product code never uses it.
//
// A test that runs real media or real threads at their own pace asks for
// Time::Real: the shared clock is then a RealClock and everything else is as
// above.
//
// A single instance made while no environment is in place would outlive
// the test and reach the next one: such a test fails, naming how many it made
// (OutsideInstances).
//
// Thread safety: create and destroy on the test's main thread.

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "tests/support/TemporaryFolder.h"

namespace supporttest {

class TestEnvironment {
 public:
  static constexpr const char* kTimeZone = "Asia/Shanghai";
  static constexpr const char* kBundleIdentifier = "com.travellive.tests";

  enum class Time { Virtual, Real };

  explicit TestEnvironment(Time time = Time::Virtual);
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  // Virtual time only.
  foundation::VirtualClock& clock() { return *clock_; }
  const std::string& home() const { return home_.path(); }
  // Moves virtual time and runs what falls due on the main run loop.
  void advance(double seconds);
  bool runUntilIdle();
  // Waits for the global queue and resets every single instance now, as
  // destruction does. A fixture whose services borrow its own members (a
  // transport, a server) calls it in TearDown, so those services go before
  // the members they use.
  void resetSingleInstances();

 private:
  std::shared_ptr<foundation::VirtualClock> clock_;  // none in real time
  std::shared_ptr<foundation::Clock> previousClock_;
  TemporaryFolder home_;  // removed after the previous home is back
  std::string previousHome_;
  std::string previousZone_;
  std::string previousResourcePath_;
  foundation::Value previousInfo_;
};

}  // namespace supporttest
