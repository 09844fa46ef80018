/*
 * Converts angles in double precision, narrowing to float only at the end, and plays the bounce as
 * one keyframe animation cut into equal slots, one per entry of the scale table.
 */
#include "Src/ui/AnimationFun.h"

#include <array>

namespace {
// The last entry is 1.0 so that the view ends at its natural size.
constexpr std::array<double, 5> kBounceScales = {1.2, 0.8, 1.1, 0.9, 1.0};
}  // namespace

float AnimationFun::degreesToRadians(float degrees) { return static_cast<float>(degrees * kPi / 180); }

float AnimationFun::radiansToDegrees(float radians) { return static_cast<float>(radians * 180 / kPi); }

void AnimationFun::tabbarBtnAnimation(uikit::UIView& view) {
  const unsigned long options =
      uikit::UIViewKeyframeAnimationOptionCalculationModeCubic | uikit::UIViewAnimationOptionCurveLinear;
  uikit::UIView::animateKeyframesWithDuration(
      kBounceDuration, 0, options,
      [&view] {
        // Five scales give a share of 0.2: frames start at 0, 0.2, 0.4, 0.6 and 0.8.
        const double share = 1.0 / kBounceScales.size();
        for (size_t i = 0; i < kBounceScales.size(); ++i) {
          const double scale = kBounceScales[i];
          uikit::UIView::addKeyframeWithRelativeStartTime(i * share, share, [&view, scale] {
            view.setTransform(uikit::CGAffineTransform::makeScale(scale, scale));
          });
        }
      },
      nullptr);
}
