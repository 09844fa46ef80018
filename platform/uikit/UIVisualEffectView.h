#pragma once
// A blur effect and the view that shows it: when the tree is drawn, the view
// blurs what is drawn under it within its bounds and lays the style's tint
// over it (light: a pale veil, dark: a dark one).
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/UIView.h"

namespace uikit {

enum class UIBlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2 };

class UIBlurEffect {
 public:
  explicit UIBlurEffect(UIBlurEffectStyle style) : style_(style) {}
  static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style) {
    return std::make_shared<UIBlurEffect>(style);
  }
  UIBlurEffectStyle style() const { return style_; }

 private:
  UIBlurEffectStyle style_;
};

class UIVisualEffectView : public UIView {
 public:
  // Blur radius in points.
  static constexpr double kBlurRadius = 10;
  static constexpr double kExtraLightTintAlpha = 0.6;
  static constexpr double kLightTintAlpha = 0.3;
  static constexpr double kDarkTintAlpha = 0.5;

  explicit UIVisualEffectView(std::shared_ptr<UIBlurEffect> effect);

  const std::shared_ptr<UIBlurEffect>& effect() const { return effect_; }
  // Subviews shown above the blur.
  const UIViewPtr& contentView() const { return contentView_; }

  void layoutSubviews() override;
  void drawRect(const CGRect& rect) override;

 private:
  std::shared_ptr<UIBlurEffect> effect_;
  UIViewPtr contentView_ = std::make_shared<UIView>();
};

}  // namespace uikit
