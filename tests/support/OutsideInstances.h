#pragma once
// OutsideInstances: fails a test that makes a single instance
// (foundation::SingleInstances) while no TestEnvironment is in place. Such an
// instance would outlive the test and reach the next one, so the test fails,
// named, with how many it made. It compares the joined count when the test
// starts, when its first environment starts, when its last environment ends
// and when the test ends. An instance made once already in this process (by
// an earlier test, inside its environment) joins no more, so it is not seen.
//
// The test programs' main installs the shared listener (TestMain.cpp);
// every TestEnvironment tells it when it starts and ends.
//
// Thread safety: the test's main thread only.

#include <gtest/gtest.h>

#include <cstddef>

namespace supporttest {

class OutsideInstances : public ::testing::EmptyTestEventListener {
 public:
  // The one listener GoogleTest calls, appended to its list (which owns it)
  // on the first call.
  static OutsideInstances& shared();

  void environmentStarts();
  void environmentEnded();

  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  void countSinceMark();

  int active_ = 0;
  std::size_t mark_ = 0;
  std::size_t made_ = 0;
};

}  // namespace supporttest
