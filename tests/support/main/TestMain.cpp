// The main of every test program: GoogleTest's own, with the listener that
// fails a test making a single instance outside a test environment.

#include <gtest/gtest.h>

#include "tests/support/OutsideInstances.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  supporttest::OutsideInstances::shared();  // installs it, before the first test starts
  return RUN_ALL_TESTS();
}
