#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"

namespace supporttest {

namespace {

// Counts the single instances each test makes while no environment is in
// place. Used on the test's main thread only.
class OutsideInstances : public ::testing::EmptyTestEventListener {
 public:
  static OutsideInstances& shared() {
    static auto* listener = [] {
      auto* made = new OutsideInstances();
      ::testing::UnitTest::GetInstance()->listeners().Append(made);  // the listener list owns it
      return made;
    }();
    return *listener;
  }
  void environmentStarts() {
    if (active_++ == 0) countSinceMark();
  }
  void environmentEnded() {
    if (--active_ == 0) mark_ = foundation::SingleInstances::joinedCount();
  }

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    made_ = 0;
    mark_ = foundation::SingleInstances::joinedCount();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (active_ == 0) countSinceMark();
    if (made_ > 0) {
      ADD_FAILURE() << made_ << " single instance(s) made while no supporttest::TestEnvironment was in place; "
                    << "they would reach the next test";
    }
  }
  void countSinceMark() { made_ += foundation::SingleInstances::joinedCount() - mark_; }

  int active_ = 0;
  std::size_t mark_ = 0;
  std::size_t made_ = 0;
};

// Installed as the program starts, so the first test is counted too.
[[maybe_unused]] const bool kListening = (OutsideInstances::shared(), true);

}  // namespace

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

void TestEnvironment::resetSingleInstances() { foundation::SingleInstances::resetAll(); }

}  // namespace supporttest
