#pragma once
// The main screen: its bounds in points and its scale. Tests set both to
// model a device; the default is a 375 x 667 point screen at scale 2.
//
// Thread safety: main thread only.

#include "platform/uikit/Geometry.h"

namespace uikit {

class UIScreen {
 public:
  static constexpr double kDefaultWidth = 375;
  static constexpr double kDefaultHeight = 667;
  static constexpr double kDefaultScale = 2;

  static UIScreen& mainScreen();

  CGRect bounds() const { return bounds_; }
  double scale() const { return scale_; }
  void setBounds(const CGRect& bounds) { bounds_ = bounds; }
  void setScale(double scale) { scale_ = scale; }
  // Back to the default device.
  void reset();

 private:
  UIScreen() { reset(); }
  CGRect bounds_;
  double scale_ = kDefaultScale;
};

}  // namespace uikit
