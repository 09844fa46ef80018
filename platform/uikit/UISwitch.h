#pragma once
// An on/off switch: a tap flips it and fires UIControlEventValueChanged;
// setOn changes it quietly. It draws a rounded track, white with a grey
// border when off, filled with its on colour when on, and a white thumb at
// the end it is switched to.
//
// Thread safety: main thread only.

#include "platform/uikit/UIControl.h"

namespace uikit {

class UISwitch : public UIControl {
 public:
  static constexpr double kWidth = 51;
  static constexpr double kHeight = 31;

  explicit UISwitch(const CGRect& frame = {});

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  const UIColorPtr& onTintColor() const { return onTintColor_; }
  void setOnTintColor(UIColorPtr color) { onTintColor_ = std::move(color); }

  void handleTap() override;
  CGSize sizeThatFits(const CGSize&) const override { return {kWidth, kHeight}; }
  void drawRect(const CGRect& rect) override;

 private:
  bool on_ = false;
  UIColorPtr onTintColor_;
};

}  // namespace uikit
