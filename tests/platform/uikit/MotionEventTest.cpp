// A shake of the device reaches the first responder and climbs its
// responder chain to the first responder that handles motion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/EnvironmentTest.h"

namespace uikit {
namespace {

// A view that may be first responder (once in a window) and passes motion on.
class Focusable : public UIView {
 public:
  bool canBecomeFirstResponder() const override { return true; }
};

class ShakeListener : public UIViewController {
 public:
  void motionBegan(UIEventSubtype motion) override { seen.push_back(describe("began", motion)); }
  void motionEnded(UIEventSubtype motion) override { seen.push_back(describe("ended", motion)); }
  static std::string describe(const std::string& phase, UIEventSubtype motion) {
    return phase + (motion == UIEventSubtype::MotionShake ? " shake" : " other");
  }
  std::vector<std::string> seen;
};

class MotionEventTest : public supporttest::VirtualTimeTest {};

TEST_F(MotionEventTest, AShakeClimbsFromTheFirstResponderToTheControllerThatHandlesIt) {
  auto controller = std::make_shared<ShakeListener>();
  auto field = std::make_shared<Focusable>();
  controller->view()->addSubview(field);
  const auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
  window->setRootViewController(controller);
  ASSERT_TRUE(field->becomeFirstResponder());
  UIResponder::deliverShake();
  EXPECT_EQ(controller->seen, (std::vector<std::string>{"began shake", "ended shake"}));
  field->forgoFirstResponder();
}

TEST_F(MotionEventTest, WithoutAFirstResponderAShakeReachesNobody) {
  auto controller = std::make_shared<ShakeListener>();
  ASSERT_EQ(UIResponder::current(), nullptr);
  UIResponder::deliverShake();
  EXPECT_TRUE(controller->seen.empty());
}

}  // namespace
}  // namespace uikit
