/*
 * Keeps the root controller's view filling the window and ties that controller's appearance calls
 * to the window being shown. Replacing the root of a hidden window sends none of these calls;
 * makeKeyAndVisible sends them later, when it first unhides the window.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/UIApplication.h"

namespace uikit {

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) { setHidden(true); }

void UIWindow::setRootViewController(const UIViewControllerPtr& controller) {
  if (controller == rootViewController_) return;
  const bool visible = !isHidden();
  if (rootViewController_) {
    if (visible) rootViewController_->beginAppearanceTransition(false, false);
    rootViewController_->view()->removeFromSuperview();
    if (visible) rootViewController_->endAppearanceTransition();
  }
  rootViewController_ = controller;
  if (!controller) return;
  if (visible) controller->beginAppearanceTransition(true, false);
  controller->view()->setFrame(bounds());
  // Index 0 puts the root view behind any other subviews already in the window.
  insertSubview(controller->view(), 0);
  if (visible) controller->endAppearanceTransition();
}

void UIWindow::makeKeyAndVisible() {
  const bool wasHidden = isHidden();
  setHidden(false);
  // shared_from_this needs the window to be owned by a shared_ptr, so this cannot be called on a
  // stack object or from the constructor.
  UIApplication::sharedApplication().setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
  if (wasHidden && rootViewController_) {
    rootViewController_->beginAppearanceTransition(true, false);
    rootViewController_->endAppearanceTransition();
  }
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication().keyWindow().get() == this; }

void UIWindow::layoutSubviews() {
  if (rootViewController_) rootViewController_->view()->setFrame(bounds());
}

std::shared_ptr<UIView> UIWindow::hitTest(CGPoint point) {
  const auto alerts = ButtonAlert::visibleAlerts();
  if (alerts.empty() || isHidden() || !pointInside(point)) return UIView::hitTest(point);
  // The list runs oldest first, so the last alert is the topmost.
  return alerts.back();
}

}  // namespace uikit
