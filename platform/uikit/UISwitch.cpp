#include "platform/uikit/UISwitch.h"

namespace uikit {

// The switch has one size, whatever frame it is given.
UISwitch::UISwitch(const CGRect& frame) : UIControl(CGRect{frame.origin, {kWidth, kHeight}}) {}

void UISwitch::setOn(bool on, bool) { on_ = on; }

void UISwitch::handleTap() {
  if (!isEnabled()) return;
  const auto keep = weak_from_this().lock();
  on_ = !on_;
  UIControl::handleTap();
  sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace uikit
