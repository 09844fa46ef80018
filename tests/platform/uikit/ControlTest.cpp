/*
 * Checks the state rules of buttons and activity indicators directly on the objects, without a
 * window or a clock. The button tests change its state and read back the title, colour and fired
 * events. The indicator test ties size to style and visibility to animation.
 */
#include <gtest/gtest.h>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"

namespace uikit {
namespace {

TEST(UIButtonTest, PerStateValuesFallBackToNormal) {
  UIButton button(CGRectMake(0, 0, 80, 30));
  button.setTitle("Follow", UIControlStateNormal);
  button.setTitle("Following", UIControlStateSelected);
  button.setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
  EXPECT_EQ(button.currentTitle(), "Follow");
  EXPECT_EQ(button.titleLabel()->text(), "Follow");
  button.setSelected(true);
  EXPECT_EQ(button.currentTitle(), "Following");
  EXPECT_EQ(button.titleLabel()->text(), "Following");
  button.setSelected(false);
  // No title was set for the highlighted state, so the normal one returns, while the colour set
  // for that state applies.
  button.setHighlighted(true);
  EXPECT_EQ(button.currentTitle(), "Follow");
  EXPECT_TRUE(sameColor(button.titleLabel()->textColor(), UIColor::redColor()));
  button.setEnabled(false);
  EXPECT_EQ(button.titleForState(UIControlStateDisabled), "Follow");
}

TEST(UIControlTest, TouchDownAndUpFireTheirTargetsAndDisabledControlsIgnoreTouches) {
  UIButton button;
  std::vector<std::string> fired;
  // The address of `fired` is the key under which both handlers are registered, and removeTarget
  // below needs the same one. Highlight is on during touch down and already off at touch up.
  button.addTarget(&fired, [&](UIControl& c) { fired.push_back(c.isHighlighted() ? "down+hl" : "down"); },
                   UIControlEventTouchDown);
  button.addTarget(&fired, [&](UIControl& c) { fired.push_back(c.isHighlighted() ? "up+hl" : "up"); },
                   UIControlEventTouchUpInside);
  button.handleTap();
  EXPECT_EQ(fired, (std::vector<std::string>{"down+hl", "up"}));
  button.setEnabled(false);
  button.handleTap();
  EXPECT_EQ(fired.size(), 2u);
  button.setEnabled(true);
  button.removeTarget(&fired, UIControlEventTouchDown);
  button.handleTap();
  EXPECT_EQ(fired.back(), "up");
  // The last entry was "up" before this tap too; the count of three shows that only one handler
  // ran.
  EXPECT_EQ(fired.size(), 3u);
}

TEST(UIActivityIndicatorViewTest, SizeFollowsStyleAndStoppedHides) {
  UIActivityIndicatorView large(UIActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_EQ(large.frame().size, CGSizeMake(37, 37));
  EXPECT_EQ(UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray).frame().size, CGSizeMake(20, 20));
  large.startAnimating();
  EXPECT_TRUE(large.isAnimating());
  EXPECT_FALSE(large.isHidden());
  large.stopAnimating();
  EXPECT_TRUE(large.isHidden());
}

}  // namespace
}  // namespace uikit
