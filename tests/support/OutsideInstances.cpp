/*
 * Counts fresh uses of single instances that fall outside any environment, and fails the test that
 * made them. mark_ is the count already accounted for, and reached_ adds up what went past it
 * during one test. Environments report their start and end, which close and open the stretches
 * that count.
 */
#include "tests/support/OutsideInstances.h"

#include <string>

#include "platform/foundation/SingleInstances.h"
#include "tests/support/TestEnvironment.h"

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
  // Only the outermost environment closes a stretch; a nested one finds active_ above 0.
  if (active_++ == 0) countSinceMark();
}

void OutsideInstances::environmentEnded() {
  if (--active_ == 0) mark_ = foundation::SingleInstances::freshUsesForTesting();
}

void OutsideInstances::OnTestStart(const ::testing::TestInfo&) {
  if (foundation::SingleInstances::freshUsesForTesting() != mark_) resetOutsideInstances();
  // Cleared after the reset above, because that reset's own environment adds the leftovers to
  // reached_.
  reached_ = 0;
  mark_ = foundation::SingleInstances::freshUsesForTesting();
}

void OutsideInstances::OnTestEnd(const ::testing::TestInfo& test) {
  // With an environment still in place, the uses since the mark belong to it.
  if (active_ == 0) countSinceMark();
  if (reached_ > 0) {
    std::string where;
    // Names cover only the uses since the mark: two before an environment and one after it give a
    // count of 3 but name only the last stretch. They are gathered before the reset, which moves
    // mark_.
    for (const std::string& name : foundation::SingleInstances::freshUseNamesForTesting(mark_)) where += "\n  " + name;
    ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " reached " << reached_
                  << " single instance(s) while no supporttest::TestEnvironment was in place; "
                  << "they would reach the next test. Put to use fresh since the environment ended:" << where;
    resetOutsideInstances();
  }
  mark_ = foundation::SingleInstances::freshUsesForTesting();
}

void OutsideInstances::countSinceMark() { reached_ += foundation::SingleInstances::freshUsesForTesting() - mark_; }

void OutsideInstances::resetOutsideInstances() { const TestEnvironment fresh; }

}  // namespace supporttest
