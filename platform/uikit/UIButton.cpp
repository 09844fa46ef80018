/*
 * Stores each kind of content in a map from control state to value and shows the values that fit
 * the current state. The setters and the state changes end in updateContent, which pushes title,
 * colour and image into the two subviews. The background takes another path: drawRect looks it up
 * at the time of drawing.
 */
#include "platform/uikit/UIButton.h"

#include "platform/uikit/UIGraphics.h"

namespace uikit {

UIButton::UIButton(const CGRect& frame) : UIControl(frame) {
  titleLabel_->setFont(UIFont::systemFontOfSize(kTitleFontSize));
  titleLabel_->setTextAlignment(NSTextAlignment::Center);
  titleLabel_->setTextColor(UIColor::whiteColor());
  // Added before the label, so the title lies over the image.
  addSubview(imageView_);
  addSubview(titleLabel_);
  layoutSubviews();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType) { return std::make_shared<UIButton>(); }

// With values for normal and selected only, a button both highlighted and selected misses on the
// exact state and on highlighted, then finds the selected value.
template <typename T>
T UIButton::valueForState(const std::map<unsigned, T>& values, unsigned state) {
  // Most specific first: the exact state, then highlighted/selected alone,
  // then normal.
  for (unsigned s : {state, state & UIControlStateHighlighted, state & UIControlStateSelected,
                     unsigned{UIControlStateNormal}}) {
    auto it = values.find(s);
    if (it != values.end()) return it->second;
  }
  // Not even a normal value is stored: the caller gets an empty string or a null pointer.
  return T{};
}

void UIButton::setTitle(const std::string& title, unsigned state) {
  titles_[state] = title;
  updateContent();
}
std::string UIButton::titleForState(unsigned state) const { return valueForState(titles_, state); }

void UIButton::setTitleColor(UIColorPtr color, unsigned state) {
  titleColors_[state] = std::move(color);
  updateContent();
}
UIColorPtr UIButton::titleColorForState(unsigned state) const { return valueForState(titleColors_, state); }

void UIButton::setImage(UIImagePtr image, unsigned state) {
  images_[state] = std::move(image);
  updateContent();
}
UIImagePtr UIButton::imageForState(unsigned state) const { return valueForState(images_, state); }

void UIButton::setBackgroundImage(UIImagePtr image, unsigned state) {
  backgroundImages_[state] = std::move(image);
  updateContent();
}
UIImagePtr UIButton::backgroundImageForState(unsigned state) const {
  return valueForState(backgroundImages_, state);
}

void UIButton::setEnabled(bool enabled) {
  // The base class goes first, so that updateContent reads state() after the change.
  UIControl::setEnabled(enabled);
  updateContent();
}
void UIButton::setSelected(bool selected) {
  UIControl::setSelected(selected);
  updateContent();
}
void UIButton::setHighlighted(bool highlighted) {
  UIControl::setHighlighted(highlighted);
  updateContent();
}

void UIButton::updateContent() {
  const unsigned s = state();
  titleLabel_->setText(titleForState(s));
  // Without a colour the label keeps the one it has, at first the constructor's white. Title and
  // image are passed on even when empty or null.
  if (UIColorPtr color = titleColorForState(s)) titleLabel_->setTextColor(color);
  imageView_->setImage(imageForState(s));
}

void UIButton::layoutSubviews() {
  const CGRect b = bounds();
  imageView_->setFrame({{0, 0}, b.size});
  titleLabel_->setFrame({{0, 0}, b.size});
}

void UIButton::drawRect(const CGRect& rect) {
  const UIImagePtr background = backgroundImageForState(state());
  CGContext* context = UIGraphicsGetCurrentContext();
  // Outside a drawing pass there may be no current context, and then nothing is drawn.
  if (context && background) context->drawImage(*background, rect);
}

}  // namespace uikit
