#pragma once
// A window: the root of a view tree. Its root view controller's view fills
// it; making it key and visible shows it and brings the root controller on
// screen. While an alert or action sheet is up, it is modal: the hit test
// answers the alert on top for every point, so no view under it gets a touch.
//
// Thread safety: main thread only.

#include "platform/uikit/UIViewController.h"

namespace uikit {

class UIWindow : public UIView {
 public:
  explicit UIWindow(const CGRect& frame);

  const UIViewControllerPtr& rootViewController() const { return rootViewController_; }
  void setRootViewController(const UIViewControllerPtr& controller);
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  void layoutSubviews() override;
  std::shared_ptr<UIView> hitTest(CGPoint point) override;

 private:
  UIViewControllerPtr rootViewController_;
};

}  // namespace uikit
