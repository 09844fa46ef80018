#include "tests/support/TestEnvironment.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"
#include "tests/support/OutsideInstances.h"

namespace supporttest {

TestEnvironment::TestEnvironment(Time time)
    : clock_(time == Time::Virtual ? std::make_shared<foundation::VirtualClock>() : nullptr),
      previousClock_(foundation::Clock::shared()),
      previousHome_(foundation::FileManager::homeDirectory()),
      previousZone_(foundation::TimeZone::defaultName()),
      previousResourcePath_(foundation::Bundle::resourcePath()),
      previousInfo_(foundation::Bundle::infoDictionary()) {
  OutsideInstances::shared().environmentStarts();
  if (clock_) {
    foundation::Clock::setShared(clock_);
  } else {
    foundation::Clock::setShared(std::make_shared<foundation::RealClock>());
  }
  foundation::FileManager::setHomeDirectory(home());
  foundation::TimeZone::setDefault(kTimeZone);
  foundation::Value info = foundation::Value::makeDictionary();
  info.setObject(kBundleIdentifier, "CFBundleIdentifier");
  foundation::Bundle::setMainBundle(foundation::FileManager::appendingPathComponent(home(), "Bundle"), info);
  foundation::FileManager::createDirectoryAtPath(foundation::Bundle::resourcePath());
  resetSingleInstances();
}

TestEnvironment::~TestEnvironment() {
  resetSingleInstances();
  foundation::Bundle::setMainBundle(previousResourcePath_, previousInfo_);
  foundation::TimeZone::setDefault(previousZone_);
  foundation::FileManager::setHomeDirectory(previousHome_);
  foundation::Clock::setShared(previousClock_);
  OutsideInstances::shared().environmentEnded();
}

void TestEnvironment::advance(double seconds) { foundation::RunLoop::main().advance(seconds); }

bool TestEnvironment::runUntilIdle() { return foundation::RunLoop::main().runUntilIdle(); }

void TestEnvironment::resetSingleInstances() { foundation::SingleInstances::resetAllForTesting(); }

}  // namespace supporttest
