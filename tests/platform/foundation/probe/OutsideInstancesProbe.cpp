// Tests that reach the standard user defaults inside and outside a test
// environment, for SingleInstancesTest to run in any order and read.

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestEnvironment.h"

TEST(OutsideInstancesProbe, Inside) {
  const supporttest::TestEnvironment environment;
  foundation::UserDefaults::standardUserDefaults();
}

TEST(OutsideInstancesProbe, Outside) { foundation::UserDefaults::standardUserDefaults(); }
