#pragma once
// Simulated fingers for headless runs: touches go to the gesture
// recognisers of the view under the finger and of its superviews, as the
// phone delivers them, while the virtual clock moves in steady steps
// (kTouchSampleSeconds), so timers such as a double tap's wait or a long
// press's delay run in between.
//
// Whose a tap is, on every screen: the innermost view under the finger that
// takes taps, and nothing around it. A view takes taps when it
//  - is a control: it takes taps on the plain views inside it too, ahead of
//    any recogniser;
//  - holds a tap recogniser that receives the touch: a view's own tap, or a
//    list's or grid's selection, which takes every tap in the list (a row,
//    an item, a header or an empty spot alike);
//  - is a panel (`UIView::setKeepsTaps`): a tap anywhere in it is the
//    panel's, whether or not anything inside acts on it.
// Labels and pictures take no touches, and plain views take no taps: a tap
// on them goes on outward. So a recogniser hears a tap only where it lands
// on its own view or on views inside that take none: a screen's tap on its
// background hears only taps on the bare background. A recogniser that the
// taking view's recognisers wait on (`requireGestureRecognizerToFail`) hears
// the tap too, wherever around it lies: waiting on it asks it in. Among the recognisers
// of the view that takes a tap, the first that recognises it (innermost
// first) takes it and the others fail unless it lets them recognise too
// (`canPreventGestureRecognizer`). Drags, presses and pinches are no taps:
// they reach the recognisers of every view on the way.
// Points are in the given view's space; each call answers whether the
// touch landed on that view or inside it.
//
// Thread safety: main thread only.

#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace uikit {
class UIControl;
}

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

  // The view a tap at `point` (in `view`'s space) is given to, by the rule
  // above, without tapping: a control, a view whose tap recogniser takes it,
  // a panel. Null when nothing under the finger takes a tap or the point
  // lies over no view of `view`'s tree.
  static UIViewPtr tapTakerAt(const UIViewPtr& view, CGPoint point);

  // Fingers that go down together at `from` (root coordinates), move in
  // steady steps to `to` over `seconds` and lift, fed to `recognizers`.
  static void stroke(const std::vector<UIGestureRecognizerPtr>& recognizers, const UIViewPtr& touched,
                     const std::vector<CGPoint>& from, const std::vector<CGPoint>& to, double seconds);

 private:
  struct Target {
    UIViewPtr hit;
    std::vector<UIGestureRecognizerPtr> recognizers;
    // The view that takes a tap (held weakly: a tap on its way keeps no
    // view alive), and the control it is if it is one.
    std::weak_ptr<UIView> taker;
    UIControl* control = nullptr;
  };
  enum class Touch { Tap, Stroke };
  // The view under a root point of `view`'s tree and the recognisers that
  // receive the touch: for a tap, those up to the view that takes it; no
  // hit view when nothing touchable lies there or the hit view is not
  // `view` or inside it.
  static Target touchedAt(const UIViewPtr& view, CGPoint rootPoint, Touch kind);
  static CGPoint toRoot(const UIViewPtr& view, CGPoint point);
};

}  // namespace uikit
