// Errors made while the process exits: a single instance torn down at exit,
// or a pool thread still running then, may make an error after everything
// made later than it has been destroyed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/runtime/VQError.h"

namespace velquo {
namespace {

// Made before the first error of the process; makes one as it is torn down.
struct MakesAnErrorWhenTornDown {
  ~MakesAnErrorWhenTornDown() { VQError error(VQError::GENERAL_ERROR, ""); }
};

TEST(VQErrorExitTest, ASingleInstanceMadeBeforeTheFirstErrorMakesOneWhileTheProcessExits) {
  // A fresh process of its own, so that no error has been made yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static MakesAnErrorWhenTornDown instance;
        VQError first(VQError::GENERAL_ERROR, "");
        std::exit(first.description.empty() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velquo
