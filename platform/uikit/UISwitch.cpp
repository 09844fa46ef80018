/*
 * Flips the switch on a tap, tells its targets, and paints both track and thumb from the one on_
 * flag.
 */
#include "platform/uikit/UISwitch.h"

#include <algorithm>

#include "platform/uikit/ControlLook.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {
namespace {

constexpr double kBorderWidth = 1.5;
constexpr double kThumbInset = 2;

}  // namespace

// The switch has one size, whatever frame it is given.
UISwitch::UISwitch(const CGRect& frame) : UIControl(CGRect{frame.origin, {kWidth, kHeight}}) {}

void UISwitch::setOn(bool on, bool) { on_ = on; }

void UISwitch::handleTap() {
  if (!isEnabled()) return;
  // Holds a reference so that an action that drops the last other owner cannot destroy the switch
  // before the second send.
  const auto keep = weak_from_this().lock();
  // The flag flips before any action runs, so handlers read the new state from isOn().
  on_ = !on_;
  UIControl::handleTap();
  sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace uikit

namespace uikit {

void UISwitch::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const double radius = rect.size.height / 2;
  if (on_) {
    context->setFillColor(onTintColor_ ? onTintColor_ : look::switchGreen());
    context->fillRoundedRect(rect, radius);
  } else {
    context->setFillColor(UIColor::whiteColor());
    context->fillRoundedRect(rect, radius);
    context->setStrokeColor(look::trackGrey());
    context->setLineWidth(kBorderWidth);
    // A stroke straddles its path, so moving it in by 0.75 keeps the whole 1.5 border inside rect.
    const double inset = kBorderWidth / 2;
    context->strokeRoundedRect({{rect.minX() + inset, rect.minY() + inset},
                                {rect.size.width - kBorderWidth, rect.size.height - kBorderWidth}},
                               radius - inset);
  }
  // A height of 31 gives a thumb of 31 - 4 = 27; max stops a negative size.
  const double diameter = std::max(0.0, rect.size.height - 2 * kThumbInset);
  const double x = on_ ? rect.maxX() - kThumbInset - diameter / 2 : rect.minX() + kThumbInset + diameter / 2;
  look::drawThumb(*context, {x, rect.midY()}, diameter);
}

}  // namespace uikit
