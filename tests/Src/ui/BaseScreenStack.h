#pragma once
// An app launched over a navigation stack (no bar) of base screens: what
// the base screen's own tests push their screens onto.

#include <gtest/gtest.h>

#include <memory>

#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"

namespace uitest {

class BaseScreen : public BaseViewController {};

class BaseScreenStack : public testing::Test {
 protected:
  void SetUp() override {
    harness.launch([this] {
      delegate = std::make_shared<supporttest::WindowDelegate>(std::make_shared<BaseScreen>(),
                                                               supporttest::WindowDelegate::Stack::NavigationBarHidden);
      return delegate;
    });
    harness.advance(1);
  }
  // A new screen pushed on the stack; the push completes as the clock moves.
  std::shared_ptr<BaseScreen> push(bool animated = false) {
    auto screen = std::make_shared<BaseScreen>();
    delegate->navigation()->pushViewController(screen, animated);
    return screen;
  }

  supporttest::AppHarness harness;
  std::shared_ptr<supporttest::WindowDelegate> delegate;
};

}  // namespace uitest
