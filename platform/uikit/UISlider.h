#pragma once
// A slider: a value between a minimum and a maximum. A finger moving the
// thumb (moveThumbToValue) sets the value, clipped, and fires
// UIControlEventValueChanged; setValue changes it quietly. It draws a thin
// track across its middle, tinted left of the thumb and grey right of it,
// and a white round thumb at its value.
//
// Thread safety: main thread only.

#include "platform/uikit/UIControl.h"

namespace uikit {

class UISlider : public UIControl {
 public:
  using UIControl::UIControl;

  float value() const { return value_; }
  void setValue(float value, bool animated = false);
  float minimumValue() const { return minimum_; }
  void setMinimumValue(float value);
  float maximumValue() const { return maximum_; }
  void setMaximumValue(float value);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  // The user drags the thumb to `value` and lets go.
  void moveThumbToValue(float value);
  // A tap on the track moves the thumb there.
  void handleTapAtPoint(CGPoint point) override;
  void drawRect(const CGRect& rect) override;

 private:
  float clipped(float value) const;

  float value_ = 0;
  float minimum_ = 0;
  float maximum_ = 1;
  bool continuous_ = true;
};

}  // namespace uikit
