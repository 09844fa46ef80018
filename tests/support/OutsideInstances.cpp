#include "tests/support/OutsideInstances.h"

#include "platform/foundation/SingleInstances.h"

namespace supporttest {

OutsideInstances& OutsideInstances::shared() {
  static auto* listener = [] {
    auto* made = new OutsideInstances();
    ::testing::UnitTest::GetInstance()->listeners().Append(made);  // the listener list owns it
    return made;
  }();
  return *listener;
}

void OutsideInstances::environmentStarts() {
  if (active_++ == 0) countSinceMark();
}

void OutsideInstances::environmentEnded() {
  if (--active_ == 0) mark_ = foundation::SingleInstances::joinedCountForTesting();
}

void OutsideInstances::OnTestStart(const ::testing::TestInfo&) {
  made_ = 0;
  mark_ = foundation::SingleInstances::joinedCountForTesting();
}

void OutsideInstances::OnTestEnd(const ::testing::TestInfo& test) {
  if (active_ == 0) countSinceMark();
  if (made_ > 0) {
    ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " made " << made_
                  << " single instance(s) while no supporttest::TestEnvironment was in place; "
                  << "they would reach the next test";
  }
}

void OutsideInstances::countSinceMark() { made_ += foundation::SingleInstances::joinedCountForTesting() - mark_; }

}  // namespace supporttest
