/*
 * Keeps a list of titles and one selected index, which is either a valid position or
 * UISegmentedControlNoSegment. Inserting and removing shift the index so that it stays with the
 * same title. A tap turns its x position into an index, stores it and then fires the actions,
 * while drawing derives equal segment widths from the current titles.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/ControlLook.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {
namespace {

constexpr double kCornerRadius = 4;
constexpr double kLineWidth = 1;
constexpr double kTitleFontSize = 13;

}  // namespace

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& items) : titles_(items) {}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
  // An index out of range clears the selection. No action is sent.
  selected_ = index >= 0 && index < numberOfSegments() ? index : UISegmentedControlNoSegment;
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const {
  return index >= 0 && index < numberOfSegments() ? titles_[index] : std::string();
}

void UISegmentedControl::setTitle(const std::string& title, long segment) {
  if (segment >= 0 && segment < numberOfSegments()) titles_[segment] = title;
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, long segment, bool) {
  // An out-of-range position is moved to the nearest end instead of being refused.
  const long at = std::max(0L, std::min(segment, numberOfSegments()));
  titles_.insert(titles_.begin() + at, title);
  // Inserting at 1 while 1 is selected moves the selection to 2. The no-segment value of -1 is
  // below any position and stays.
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
  // A handler may release the last outside reference to the control, and momentary_ is still read
  // after the actions.
  const auto keep = weak_from_this().lock();
  // With three segments over 300 points, x = 250 gives 2, and x = 300 gives 3, which is capped to
  // 2. The next line lifts negative results to 0.
  const long segment = std::min(numberOfSegments() - 1, static_cast<long>(std::floor(point.x / (width / numberOfSegments()))));
  selected_ = std::max(0L, segment);
  UIControl::handleTap();
  sendActionsForControlEvents(UIControlEventValueChanged);
  // Cleared only after the actions, so handlers can still read which segment was tapped.
  if (momentary_) selected_ = UISegmentedControlNoSegment;
}

void UISegmentedControl::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || titles_.empty()) return;
  const UIColorPtr tint = look::tint();
  // A stroke straddles its path, so half a line width of inset keeps it inside rect.
  const double inset = kLineWidth / 2;
  const CGRect outline{{rect.minX() + inset, rect.minY() + inset},
                       {rect.size.width - kLineWidth, rect.size.height - kLineWidth}};
  const double width = outline.size.width / numberOfSegments();
  context->saveGState();
  // Rounds the outer corners of a filled end segment. The clip is lifted before the outline is
  // stroked, or it would cut away the outer half of the line.
  context->clipToRoundedRect(outline, kCornerRadius);
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = NSTextAlignment::Center;
  style->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
  for (long i = 0; i < numberOfSegments(); ++i) {
    const CGRect segment{{outline.minX() + i * width, outline.minY()}, {width, outline.size.height}};
    const bool selected = i == selected_;
    if (selected) {
      context->setFillColor(tint);
      context->fillRect(segment);
    } else if (i > 0) {
      context->setFillColor(tint);
      context->fillRect({{segment.minX() - inset, segment.minY()}, {kLineWidth, segment.size.height}});
    }
    const NSAttributedString title(titles_[static_cast<size_t>(i)],
                                   {UIFont::systemFontOfSize(kTitleFontSize), selected ? UIColor::whiteColor() : tint,
                                    style});
    context->drawText(title, segment, 1, true, true);
  }
  context->restoreGState();
  context->setStrokeColor(tint);
  context->setLineWidth(kLineWidth);
  context->strokeRoundedRect(outline, kCornerRadius);
}

}  // namespace uikit
