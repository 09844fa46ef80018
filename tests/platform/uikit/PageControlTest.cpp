/*
 * Checks that a page control keeps its current page between zero and the last page, both when a
 * page is asked for and when the number of pages shrinks.
 */
#include <gtest/gtest.h>

#include "platform/uikit/UIPageControl.h"

namespace uikit {
namespace {

TEST(PageControlTest, TheCurrentPageStaysAmongThePages) {
  UIPageControl control;
  control.setNumberOfPages(4);
  struct Case {
    long asked;
    long shown;
  };
  for (const Case c : {Case{2, 2}, Case{-1, 0}, Case{4, 3}, Case{3, 3}}) {
    control.setCurrentPage(c.asked);
    EXPECT_EQ(control.currentPage(), c.shown) << c.asked;
  }
  control.setNumberOfPages(2);
  EXPECT_EQ(control.currentPage(), 1) << "fewer pages pull the current one back";
  control.setNumberOfPages(0);
  EXPECT_EQ(control.currentPage(), 0);
}

}  // namespace
}  // namespace uikit
