#pragma once
// Angle conversion and the tab button's bounce.
//
// Thread safety: main thread only (the bounce animates a view).

#include "platform/uikit/UIView.h"

class AnimationFun {
 public:
  static constexpr double kPi = 3.141592653589793;
  static constexpr double kBounceDuration = 0.7;

  static float degreesToRadians(float degrees);
  static float radiansToDegrees(float radians);
  // 0.7 s keyframe bounce through the scales 1.2, 0.8, 1.1, 0.9 and 1.0.
  static void tabbarBtnAnimation(uikit::UIView& view);
};
