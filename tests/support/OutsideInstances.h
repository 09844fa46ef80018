#pragma once
// OutsideInstances: fails a test that reaches a single instance
// (foundation::SingleInstances) while no TestEnvironment is in place. Such an
// instance would outlive the test and reach the next one, so the test fails,
// named, with how many it reached, and every single instance is reset before
// the next test starts. It compares the count of instances put to use fresh
// (made, or used for the first time since the last reset) when the test
// starts, when its first environment starts, when its last environment ends
// and when the test ends. Every environment leaves each instance fresh, so
// what an earlier test in the process made does not hide a later test's use.
// Instances reached before the first test or between tests (a static's
// constructor, a listener) are reset before the next test starts.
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
  // Resets every single instance in an environment of its own, so what the
  // resets write lands in its home, not in the process's.
  void resetOutsideInstances();

  int active_ = 0;
  std::size_t mark_ = 0;  // the count when the listener last saw every instance fresh or counted
  std::size_t reached_ = 0;
};

}  // namespace supporttest
