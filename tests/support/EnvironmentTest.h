#pragma once
// EnvironmentTest: a GoogleTest fixture whose every test runs in a
// TestEnvironment of its own, for suites whose tests need nothing else from
// a fixture. VirtualTimeTest runs on virtual time; RealTimeTest keeps the real
// clock, for tests that run real threads, sockets or engines at their own pace.
// A suite's fixture derives from one (with ::testing::WithParamInterface for
// a table of cases).

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace supporttest {

template <TestEnvironment::Time kTime>
class EnvironmentTest : public ::testing::Test {
 protected:
  TestEnvironment environment{kTime};
};

using VirtualTimeTest = EnvironmentTest<TestEnvironment::Time::Virtual>;
using RealTimeTest = EnvironmentTest<TestEnvironment::Time::Real>;

}  // namespace supporttest
