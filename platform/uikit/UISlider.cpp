#include "platform/uikit/UISlider.h"

#include <algorithm>

namespace uikit {

float UISlider::clipped(float value) const { return std::max(minimum_, std::min(value, maximum_)); }

void UISlider::setValue(float value, bool) { value_ = clipped(value); }

void UISlider::setMinimumValue(float value) {
  minimum_ = value;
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

}  // namespace uikit
