/*
 * Keeps a value between two limits and maps it to and from a horizontal position. Taps become a
 * share of the width and go through moveThumbToValue, which sends the control events; setValue and
 * the limit setters change the value without sending any.
 */
#include "platform/uikit/UISlider.h"

#include <algorithm>

#include "platform/uikit/ControlLook.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {
namespace {

constexpr double kTrackHeight = 2;
constexpr double kThumbDiameter = 28;

}  // namespace

float UISlider::clipped(float value) const { return std::max(minimum_, std::min(value, maximum_)); }

void UISlider::setValue(float value, bool) { value_ = clipped(value); }

void UISlider::setMinimumValue(float value) {
  minimum_ = value;
  // Pushes the other limit along so the range never inverts: a minimum of 5 over a maximum of 1
  // makes both 5.
  maximum_ = std::max(maximum_, value);
  value_ = clipped(value_);
}

void UISlider::setMaximumValue(float value) {
  maximum_ = value;
  minimum_ = std::min(minimum_, value);
  value_ = clipped(value_);
}

void UISlider::moveThumbToValue(float value) {
  if (!isEnabled()) return;
  // Holds the control through the handlers, which may drop its last outside reference.
  const auto keep = weak_from_this().lock();
  touchDown();
  value_ = clipped(value);
  sendActionsForControlEvents(UIControlEventValueChanged);
  touchUp(true);
}

void UISlider::handleTapAtPoint(CGPoint point) {
  const double width = bounds().size.width;
  const double share = width > 0 ? std::max(0.0, std::min(point.x / width, 1.0)) : 0;
  moveThumbToValue(static_cast<float>(minimum_ + share * (maximum_ - minimum_)));
}

void UISlider::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const double span = maximum_ - minimum_;
  const double share = span > 0 ? (value_ - minimum_) / span : 0;
  const double thumb = std::min(kThumbDiameter, rect.size.height);
  // The thumb stays within the ends: 200 wide with a 28 thumb, a half share gives 14 + 86 = 100.
  const double x = rect.minX() + thumb / 2 + share * std::max(0.0, rect.size.width - thumb);
  const double top = rect.midY() - kTrackHeight / 2;
  context->setFillColor(look::trackGrey());
  context->fillRoundedRect({{rect.minX(), top}, {rect.size.width, kTrackHeight}}, kTrackHeight / 2);
  context->setFillColor(look::tint());
  context->fillRoundedRect({{rect.minX(), top}, {x - rect.minX(), kTrackHeight}}, kTrackHeight / 2);
  look::drawThumb(*context, {x, rect.midY()}, thumb);
}

}  // namespace uikit
