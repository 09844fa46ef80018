/*
 * Blurs and tints what lies behind the view from drawRect, while a content view sized to the
 * bounds carries the subviews that are drawn afterwards, above the blur.
 */
#include "platform/uikit/UIVisualEffectView.h"

#include "platform/uikit/UIGraphics.h"

namespace uikit {

UIVisualEffectView::UIVisualEffectView(std::shared_ptr<UIBlurEffect> effect) : effect_(std::move(effect)) {
  addSubview(contentView_);
}

void UIVisualEffectView::layoutSubviews() { contentView_->setFrame(bounds()); }

void UIVisualEffectView::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  // With no effect the view draws no blur or tint, but its content view is still a subview.
  if (!context || !effect_) return;
  UIColorPtr tint;
  switch (effect_->style()) {
    case UIBlurEffectStyle::ExtraLight: tint = UIColor::colorWithWhite(1, kExtraLightTintAlpha); break;
    case UIBlurEffectStyle::Light: tint = UIColor::colorWithWhite(1, kLightTintAlpha); break;
    case UIBlurEffectStyle::Dark: tint = UIColor::colorWithWhite(0, kDarkTintAlpha); break;
  }
  context->blurBackdrop(rect, kBlurRadius, tint);
}

}  // namespace uikit
