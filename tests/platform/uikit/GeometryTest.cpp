#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"

namespace uikit {
namespace {

TEST(LayerGeometryTest, FrameFollowsBoundsPositionAnchorAndTransform) {
  UIView view(CGRectMake(10, 20, 100, 50));
  EXPECT_EQ(view.center(), CGPointMake(60, 45));
  view.setTransform(CGAffineTransform::makeScale(2, 2));
  EXPECT_EQ(view.frame(), CGRectMake(-40, -5, 200, 100));
  EXPECT_EQ(view.bounds().size, CGSizeMake(100, 50));
}

}  // namespace
}  // namespace uikit
