/*
 * Checks how views and layers derive geometry and how the view tree keeps its links. The first
 * tests work out frames from centre, bounds and transform, and send a point through a layer and
 * back. The rest build small trees with shared pointers, change them in a fixed sequence and check
 * the state after the steps, so an expectation often depends on the calls above it. Local
 * subclasses override view callbacks to record when the tree calls them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {

TEST(LayerGeometryTest, FrameFollowsBoundsPositionAnchorAndTransform) {
  // The centre is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45. Scaling by two
  // keeps that centre and leaves the bounds alone, so the frame becomes 200 x 100 with its origin
  // at 60 - 100 = -40 and 45 - 50 = -5.
  UIView view(CGRectMake(10, 20, 100, 50));
  EXPECT_EQ(view.center(), CGPointMake(60, 45));
  view.setTransform(CGAffineTransform::makeScale(2, 2));
  EXPECT_EQ(view.frame(), CGRectMake(-40, -5, 200, 100));
  EXPECT_EQ(view.bounds().size, CGSizeMake(100, 50));

  // A quarter turn swaps the frame's width and height around the same centre. The cosine of this
  // angle is not exactly zero in floating point, hence the tolerances.
  view.setTransform(CGAffineTransform::makeRotation(std::numbers::pi / 2));
  const CGRect turned = view.frame();
  EXPECT_NEAR(turned.size.width, 50, 1e-9);
  EXPECT_NEAR(turned.size.height, 100, 1e-9);
  EXPECT_NEAR(turned.midX(), 60, 1e-9);
}

TEST(LayerGeometryTest, ConvertingThroughTransformedLayersRoundTrips) {
  CALayer layer;
  layer.setFrame(CGRectMake(10, 10, 40, 20));
  // The frame is set while the transform is still the identity, so it fixes plain bounds and
  // position; the rotation and the shift then have to be undone together on the way back.
  layer.setAffineTransform(CGAffineTransform::makeRotation(0.3).concat(CGAffineTransform::makeTranslation(5, -2)));
  const CGPoint p{7, 3};
  const CGPoint back = layer.convertFromSuperlayer(layer.convertToSuperlayer(p));
  EXPECT_NEAR(back.x, p.x, 1e-9);
  EXPECT_NEAR(back.y, p.y, 1e-9);
}

TEST(ViewTreeTest, AddInsertMoveBringToFrontAndRemove) {
  auto root = std::make_shared<UIView>();
  auto other = std::make_shared<UIView>();
  auto a = std::make_shared<UIView>();
  auto b = std::make_shared<UIView>();
  auto c = std::make_shared<UIView>();
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, 0);
  EXPECT_EQ(root->subviews(), (std::vector<UIViewPtr>{c, a, b}));
  root->addSubview(c);  // already inside: moves to the front
  EXPECT_EQ(root->subviews(), (std::vector<UIViewPtr>{a, b, c}));
  root->bringSubviewToFront(a);
  EXPECT_EQ(root->subviews().back(), a);
  other->addSubview(b);  // moving to another superview leaves the first
  EXPECT_EQ(root->subviews().size(), 2u);
  EXPECT_EQ(b->superview(), other);
  // The other view has already taken b, so with a gone only c is left. The refused additions below
  // are measured against that one child.
  a->removeFromSuperview();
  EXPECT_EQ(a->superview(), nullptr);
  root->addSubview(root);  // a view never contains itself
  EXPECT_EQ(root->subviews().size(), 1u);
  c->addSubview(root);  // nor an ancestor
  EXPECT_TRUE(c->subviews().empty());
}

TEST(ViewTreeTest, SubviewsOutliveNothingWhenTheSuperviewGoes) {
  auto child = std::make_shared<UIView>();
  {
    // The inner scope holds the only shared pointer to the parent, so the parent dies at the brace
    // while the test keeps the child alive. The child must then report no superview instead of a
    // stale one.
    auto parent = std::make_shared<UIView>();
    parent->addSubview(child);
  }
  EXPECT_EQ(child->superview(), nullptr);
}

// Entering or leaving a window reaches every view under the one moved, once;
// a move that keeps the window (or keeps out of one) reaches none.
TEST(ViewTreeTest, ViewsHearWhenTheyEnterOrLeaveAWindow) {
  struct Listening : UIView {
    std::vector<bool> heard;  // whether it was in a window at each call
    // The window is read inside the callback, so the record also shows that the link is already
    // updated by the time the view is told.
    void didMoveToWindow() override { heard.push_back(window() != nullptr); }
  };
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
  auto screen = std::make_shared<UIView>();
  auto otherScreen = std::make_shared<UIView>();
  auto parent = std::make_shared<Listening>();
  auto child = std::make_shared<Listening>();
  parent->addSubview(child);
  screen->addSubview(parent);
  EXPECT_TRUE(child->heard.empty()) << "no window yet";
  window->addSubview(screen);
  window->addSubview(otherScreen);
  otherScreen->addSubview(parent);  // from one screen of the window to another
  EXPECT_EQ(parent->heard, std::vector<bool>{true});
  EXPECT_EQ(child->heard, std::vector<bool>{true});
  // This takes the parent out of the window along with its new screen, adding false. The next two
  // steps add true and false, which makes the four entries expected below.
  otherScreen->removeFromSuperview();
  screen->addSubview(parent);  // back in, from a view out of the window
  parent->removeFromSuperview();
  EXPECT_EQ(parent->heard, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(child->heard, parent->heard);
}

TEST(ViewTreeTest, HitTestFindsTheFrontmostTouchableView) {
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  auto back = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  auto front = std::make_shared<UIView>(CGRectMake(50, 50, 50, 50));
  root->addSubview(back);
  root->addSubview(front);
  EXPECT_EQ(root->hitTest({60, 60}), front);
  EXPECT_EQ(root->hitTest({10, 10}), back);
  EXPECT_EQ(root->hitTest({200, 10}), nullptr);
  // Each change must make a full-size cover on top transparent to touches, so the point falls
  // through to the view beneath. The cover is removed after each round so that the next starts
  // from the same two views.
  for (auto change : std::vector<std::function<void(UIView&)>>{
           [](UIView& v) { v.setHidden(true); }, [](UIView& v) { v.setAlpha(0); },
           [](UIView& v) { v.setUserInteractionEnabled(false); }}) {
    auto cover = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->addSubview(cover);
    change(*cover);
    EXPECT_EQ(root->hitTest({60, 60}), front);
    cover->removeFromSuperview();
  }
}

TEST(ViewTreeTest, TagsConversionAndLayout) {
  struct Counting : UIView {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
  auto child = std::make_shared<Counting>();
  child->setFrame(CGRectMake(100, 50, 10, 10));
  child->setTag(7);
  root->addSubview(child);
  EXPECT_EQ(root->viewWithTag(7), child);
  // The child's origin in the root is (100, 50), so its point (1, 2) is (101, 52) there; the next
  // line goes the other way.
  EXPECT_EQ(child->convertPointToView({1, 2}, root.get()), CGPointMake(101, 52));
  EXPECT_EQ(child->convertPointFromView({101, 52}, root.get()), CGPointMake(1, 2));

  root->layoutIfNeeded();
  EXPECT_EQ(child->layouts, 1);  // the first frame asked for a layout
  child->setCenter({0, 0});      // moving does not
  root->layoutIfNeeded();
  EXPECT_EQ(child->layouts, 1);
  // The size goes from 10 x 10 to 20 x 20, and this asks for a layout where the move of the centre
  // did not.
  child->setFrame(CGRectMake(0, 0, 20, 20));
  root->layoutIfNeeded();
  EXPECT_EQ(child->layouts, 2);
}

}  // namespace
}  // namespace uikit
