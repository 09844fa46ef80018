#pragma once
// The app delegate of tests that run an app headless: at launch it makes a
// key window over a root screen (a plain one unless the test gives its own),
// optionally inside a navigation controller as the app's own stack. A test
// that checks what the application tells its delegate derives from it and
// overrides those calls; the window stays this class's.
//
// Thread safety: main thread only, as every app delegate.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace supporttest {

class WindowDelegate : public uikit::UIApplicationDelegate {
 public:
  enum class Stack { Plain, Navigation, NavigationBarHidden };

  explicit WindowDelegate(std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>(),
                          Stack stack = Stack::Plain)
      : root_(std::move(root)), stack_(stack) {}

  bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
    window_ = std::make_shared<uikit::UIWindow>(uikit::UIScreen::mainScreen().bounds());
    if (stack_ == Stack::Plain) {
      window_->setRootViewController(root_);
    } else {
      navigation_ = std::make_shared<uikit::UINavigationController>(root_);
      navigation_->setNavigationBarHidden(stack_ == Stack::NavigationBarHidden);
      window_->setRootViewController(navigation_);
    }
    window_->makeKeyAndVisible();
    return true;
  }
  std::shared_ptr<uikit::UIWindow> window() const override { return window_; }
  const std::shared_ptr<uikit::UIViewController>& root() const { return root_; }
  // Null before launch and for a plain stack.
  const std::shared_ptr<uikit::UINavigationController>& navigation() const { return navigation_; }

 private:
  std::shared_ptr<uikit::UIViewController> root_;
  Stack stack_;
  std::shared_ptr<uikit::UIWindow> window_;
  std::shared_ptr<uikit::UINavigationController> navigation_;
};

}  // namespace supporttest
