#pragma once
// Simulated fingers for headless runs: touches go to the gesture
// recognisers of the view under the finger and of its superviews, as the
// phone delivers them, while the virtual clock moves in steady steps
// (kTouchSampleSeconds), so timers such as a double tap's wait or a long
// press's delay run in between. A tap reaches only what it lands on: on a
// control, or a view inside one, it goes to the control alone; else the
// first recogniser that recognises it, innermost view first, takes it and
// the recognisers of the views around fail.
// Points are in the given view's space; each call answers whether the
// touch landed on that view or inside it.
//
// Thread safety: main thread only.

#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace uikit {

class TouchDriver {
 public:
  // Quick taps at the centre of the view, or at a point.
  static bool tap(const UIViewPtr& view, unsigned long taps = 1);
  static bool tap(const UIViewPtr& view, CGPoint point, unsigned long taps = 1);
  // One finger held still for `seconds`, then lifted.
  static bool longPress(const UIViewPtr& view, CGPoint point, double seconds);
  // One finger moved from `from` to `to` over `seconds`, then lifted.
  static bool pan(const UIViewPtr& view, CGPoint from, CGPoint to, double seconds);
  // Two fingers around `center`, kPinchStartSpan apart, moved apart or
  // together until their span is `scale` times the first, then lifted.
  static bool pinch(const UIViewPtr& view, CGPoint center, double scale, double seconds);

  // Fingers that go down together at `from` (root coordinates), move in
  // steady steps to `to` over `seconds` and lift, fed to `recognizers`.
  static void stroke(const std::vector<UIGestureRecognizerPtr>& recognizers, const UIViewPtr& touched,
                     const std::vector<CGPoint>& from, const std::vector<CGPoint>& to, double seconds);

 private:
  struct Target {
    UIViewPtr hit;
    std::vector<UIGestureRecognizerPtr> recognizers;
  };
  // The view under a root point of `view`'s tree and the recognisers that
  // take the touch; no hit view when nothing touchable lies there or the
  // hit view is not `view` or inside it.
  static Target touchedAt(const UIViewPtr& view, CGPoint rootPoint);
  static CGPoint toRoot(const UIViewPtr& view, CGPoint point);
};

}  // namespace uikit
