#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

namespace uikit {

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& items) : titles_(items) {}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
  selected_ = index >= 0 && index < numberOfSegments() ? index : UISegmentedControlNoSegment;
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const {
  return index >= 0 && index < numberOfSegments() ? titles_[index] : std::string();
}

void UISegmentedControl::setTitle(const std::string& title, long segment) {
  if (segment >= 0 && segment < numberOfSegments()) titles_[segment] = title;
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, long segment, bool) {
  const long at = std::max(0L, std::min(segment, numberOfSegments()));
  titles_.insert(titles_.begin() + at, title);
  if (selected_ >= at) ++selected_;
}

void UISegmentedControl::removeSegmentAtIndex(long segment, bool) {
  if (segment < 0 || segment >= numberOfSegments()) return;
  titles_.erase(titles_.begin() + segment);
  if (selected_ == segment) {
    selected_ = UISegmentedControlNoSegment;
  } else if (selected_ > segment) {
    --selected_;
  }
}

void UISegmentedControl::removeAllSegments() {
  titles_.clear();
  selected_ = UISegmentedControlNoSegment;
}

void UISegmentedControl::handleTapAtPoint(CGPoint point) {
  const double width = bounds().size.width;
  if (!isEnabled() || titles_.empty() || width <= 0) return;
  const auto keep = weak_from_this().lock();
  const long segment = std::min(numberOfSegments() - 1, static_cast<long>(std::floor(point.x / (width / numberOfSegments()))));
  selected_ = std::max(0L, segment);
  UIControl::handleTap();
  sendActionsForControlEvents(UIControlEventValueChanged);
  if (momentary_) selected_ = UISegmentedControlNoSegment;
}

}  // namespace uikit
