/*
 * Builds a cell around a content view that holds the image and both labels, with an optional
 * accessory view beside it, and computes their frames from the current bounds at each layout.
 */
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>

namespace uikit {

UITableViewCell::UITableViewCell(const CGRect& frame) : UIView(frame) { setUp(); }

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, kDefaultHeight)), style_(style), reuseIdentifier_(reuseIdentifier) {
  setUp();
}

void UITableViewCell::setUp() {
  addSubview(contentView_);
  contentView_->addSubview(imageView_);
  contentView_->addSubview(textLabel_);
  contentView_->addSubview(detailTextLabel_);
  detailTextLabel_->setHidden(style_ == UITableViewCellStyle::Default);
  setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool) { selected_ = selected; }

void UITableViewCell::setHighlighted(bool highlighted, bool) { highlighted_ = highlighted; }

void UITableViewCell::setAccessoryView(UIViewPtr view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

// Text, image and accessory stay as they were, so whoever reuses the cell must set them for the
// new row.
void UITableViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
}

void UITableViewCell::layoutSubviews() {
  const CGRect b = bounds();
  double contentWidth = b.size.width;
  if (accessoryView_) {
    const CGSize a = accessoryView_->frame().size;
    // The accessory and one inset come off the content's width. Were the inset 15, a 20-wide
    // accessory in a 320-wide cell would sit at 285, just where the content ends.
    contentWidth -= a.width + kTextInset;
    accessoryView_->setFrame({{b.size.width - kTextInset - a.width, (b.size.height - a.height) / 2}, a});
  }
  contentView_->setFrame({{0, 0}, {contentWidth, b.size.height}});
  double x = kTextInset;
  if (imageView_->image()) {
    const CGSize s = imageView_->sizeThatFits({});
    imageView_->setFrame({{x, (b.size.height - s.height) / 2}, s});
    x += s.width + kTextInset;
  }
  // In a cell too narrow for image and insets the labels get no width instead of a negative one.
  const double width = std::max(0.0, contentWidth - x - kTextInset);
  if (style_ == UITableViewCellStyle::Subtitle) {
    textLabel_->setFrame({{x, 0}, {width, b.size.height / 2}});
    detailTextLabel_->setFrame({{x, b.size.height / 2}, {width, b.size.height / 2}});
  } else {
    textLabel_->setFrame({{x, 0}, {width, b.size.height}});
    detailTextLabel_->setFrame({{x, 0}, {width, b.size.height}});
  }
}

}  // namespace uikit
