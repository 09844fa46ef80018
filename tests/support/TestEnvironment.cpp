/*
 * Swaps the process-wide clock, home, time zone and bundle for test ones and puts them back on
 * destruction. The constructor saves the old values before it changes anything, then resets the
 * single instances under the new settings. The destructor resets first and restores afterwards, in
 * reverse order, telling OutsideInstances at both ends.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"
#include "tests/support/OutsideInstances.h"
#include "tests/support/Timeouts.h"

namespace supporttest {

TestEnvironment::TestEnvironment(Time time)
    : clock_(time == Time::Virtual ? std::make_shared<foundation::VirtualClock>() : nullptr),
      previousClock_(foundation::Clock::shared()),
      previousHome_(foundation::FileManager::homeDirectory()),
      previousZone_(foundation::TimeZone::defaultName()),
      previousResourcePath_(foundation::Bundle::resourcePath()),
      previousInfo_(foundation::Bundle::infoDictionary()) {
  // Comes before the reset below, so that uses made before this environment are counted against
  // the test and not mixed with its own.
  OutsideInstances::shared().environmentStarts();
  if (clock_) {
    foundation::Clock::setShared(clock_);
  } else {
    // clock_ stays null in real time, so clock() must not be called then.
    foundation::Clock::setShared(std::make_shared<foundation::RealClock>());
  }
  foundation::FileManager::setHomeDirectory(home());
  foundation::TimeZone::setDefault(kTimeZone);
  foundation::Value info = foundation::Value::makeDictionary();
  info.setObject(kBundleIdentifier, "CFBundleIdentifier");
  foundation::Bundle::setMainBundle(foundation::FileManager::appendingPathComponent(home(), "Bundle"), info);
  // The resource path now lies inside the temporary home, so the folder goes away with it.
  foundation::FileManager::createDirectoryAtPath(foundation::Bundle::resourcePath());
  resetSingleInstances();
}

TestEnvironment::~TestEnvironment() {
  // Runs while the test's clock and home are still set, so whatever the resets write lands in the
  // temporary home.
  resetSingleInstances();
  foundation::Bundle::setMainBundle(previousResourcePath_, previousInfo_);
  foundation::TimeZone::setDefault(previousZone_);
  foundation::FileManager::setHomeDirectory(previousHome_);
  foundation::Clock::setShared(previousClock_);
  // Last, so that the mark taken there already includes any fresh uses made by the reset and the
  // restoring calls.
  OutsideInstances::shared().environmentEnded();
}

void TestEnvironment::advance(double seconds) { foundation::RunLoop::main().advance(seconds); }

bool TestEnvironment::runUntilIdle() { return foundation::RunLoop::main().runUntilIdle(); }

// No work the test sent to the global queue may still use an instance while
// it is reset.
void TestEnvironment::resetSingleInstances() {
  // Running out of time fails the test but does not skip the reset.
  if (!foundation::DispatchQueue::waitUntilGlobalIdleForTesting(inSeconds(kLocalEventLimit))) {
    ADD_FAILURE() << "work sent to the global queue was still running when the test ended";
  }
  foundation::SingleInstances::resetAllForTesting();
}

}  // namespace supporttest
