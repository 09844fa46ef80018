// Router events climb the responder chain from a view through its
// superviews and controller; a responder that handles one may stop it.
#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/EnvironmentTest.h"

namespace uikit {
namespace {

// Records the events it sees and passes them on unless told to stop them.
class Catcher : public UIView {
 public:
  void routerEventWithName(const std::string& eventName, const RouterUserInfo& userInfo) override {
    seen.push_back(eventName + ":" + userInfo.values["n"].stringValue());
    sender = userInfo.responder("sender");
    if (passOn) UIView::routerEventWithName(eventName, userInfo);
  }
  std::vector<std::string> seen;
  UIResponder* sender = nullptr;
  bool passOn = false;
};

class CatchingController : public UIViewController {
 public:
  void routerEventWithName(const std::string& eventName, const RouterUserInfo&) override { seen.push_back(eventName); }
  std::vector<std::string> seen;
};

class RouterEventTest : public supporttest::VirtualTimeTest {};

TEST_F(RouterEventTest, ClimbsToTheFirstHandlerWithItsValuesAndResponders) {
  auto outer = std::make_shared<Catcher>();
  auto middle = std::make_shared<UIView>();
  auto leaf = std::make_shared<UIView>();
  outer->addSubview(middle);
  middle->addSubview(leaf);

  RouterUserInfo info;
  info.values = foundation::Value::Dictionary{{"n", 3}};
  info.responders["sender"] = leaf.get();
  leaf->routerEventWithName("Tap", info);

  EXPECT_EQ(outer->seen, std::vector<std::string>{"Tap:3"});
  EXPECT_EQ(outer->sender, leaf.get());
}

TEST_F(RouterEventTest, AHandlerThatPassesItOnReachesTheControllerAndTheEndDropsIt) {
  auto controller = std::make_shared<CatchingController>();
  auto catcher = std::make_shared<Catcher>();
  catcher->passOn = true;
  controller->view()->addSubview(catcher);

  catcher->routerEventWithName("Up", {});
  EXPECT_EQ(catcher->seen, std::vector<std::string>{"Up:"});
  EXPECT_EQ(controller->seen, std::vector<std::string>{"Up"});

  // A lone view has no next responder: the event ends there.
  auto lone = std::make_shared<UIView>();
  lone->routerEventWithName("Nowhere", {});
  EXPECT_EQ(lone->nextResponder(), nullptr);
}

}  // namespace
}  // namespace uikit
