/*
 * Plays whole gestures synchronously: each call returns only after the finger has lifted. A
 * gesture converts its points to root coordinates and asks touchedAt once for the hit view and its
 * listeners. A tap then goes either straight to a control or as a down and a lift to the
 * recognisers, while presses, drags and pinches share stroke. The run loop is served between
 * samples, so timers and handlers run in the middle of a gesture. The target is not looked up
 * again, so later samples reach the same recognisers even when the finger has left the view.
 */
#include "platform/uikit/TouchDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace uikit {
namespace {

// Lets a finger's `seconds` pass: the virtual clock moves in tests; in the
// running app the main loop is served for that long, so a drag keeps a
// person's pace and what it sets off (deceleration, a refresh) sees real time.
void letTimePass(double seconds) {
  auto& loop = foundation::RunLoop::main();
  if (foundation::Clock::shared()->isVirtual()) {
    loop.advance(seconds);
  } else {
    // The condition is never met, so only the time limit ends the wait.
    loop.runUntil([] { return false; }, seconds);
  }
}

std::vector<UITouch> touchesAt(const std::vector<CGPoint>& points, const UIViewPtr& touched, UITouchPhase phase,
                               unsigned long tapCount) {
  std::vector<UITouch> touches;
  for (const CGPoint& p : points) {
    touches.push_back({p, foundation::Clock::monotonic(), tapCount, phase, touched});
  }
  return touches;
}

UIViewPtr rootOf(UIViewPtr view) {
  while (auto parent = view->superview()) view = parent;
  return view;
}

bool isTap(const UIGestureRecognizerPtr& recognizer) {
  return dynamic_cast<const UITapGestureRecognizer*>(recognizer.get()) != nullptr;
}

// Whether `view` takes a tap, given its recognisers that receive it (the
// rule in TouchDriver.h).
bool takesTaps(const UIView& view, const std::vector<UIGestureRecognizerPtr>& receiving) {
  return dynamic_cast<const UIControl*>(&view) || view.keepsTaps() ||
         std::any_of(receiving.begin(), receiving.end(), isTap);
}

// Adds to the recognisers taking a tap those they wait on, on views around
// the hit one, after them.
void addThoseWaitedOn(std::vector<UIGestureRecognizerPtr>& recognizers, const UIView& hit, const UITouch& touch) {
  // Collected apart because growing `recognizers` inside its own loop would invalidate the
  // iteration. Only one level is followed: if A waits on B and B on C, a list holding A gains B
  // but not C.
  std::vector<UIGestureRecognizerPtr> waitedOn;
  for (const auto& r : recognizers) {
    for (const auto& other : r->requiredToFail()) {
      const UIView* around = other->view();
      const bool known = std::ranges::find(recognizers, other) != recognizers.end() ||
                         std::ranges::find(waitedOn, other) != waitedOn.end();
      if (!known && around && hit.isDescendantOfView(around) && other->shouldReceiveTouch(touch)) {
        waitedOn.push_back(other);
      }
    }
  }
  recognizers.insert(recognizers.end(), waitedOn.begin(), waitedOn.end());
}

// Lifts the finger for `recognizers`, those of the innermost view first. A
// recogniser that recognises the tap takes it: those after it, on the views
// around, fail unless it lets them recognise too, as on the phone, where
// one gesture takes a touch.
void liftForTheFirstThatRecognises(const std::vector<UIGestureRecognizerPtr>& recognizers,
                                   const std::vector<UITouch>& up) {
  std::vector<UIGestureRecognizer*> takers;
  for (const UIGestureRecognizerPtr& recognizer : recognizers) {
    const bool prevented = std::any_of(takers.begin(), takers.end(), [&](const UIGestureRecognizer* taker) {
      return taker->canPreventGestureRecognizer(*recognizer);
    });
    if (prevented) {
      // A prevented recogniser has already had touchesBegan, so it still needs a closing event.
      recognizer->touchesCancelled(up);
      continue;
    }
    // Recognition shows as a change of the count across touchesEnded. A recogniser that fires
    // later, say from a timer, is not a taker here and prevents nothing.
    const std::uint64_t before = recognizer->recognitions();
    recognizer->touchesEnded(up);
    if (recognizer->recognitions() != before) takers.push_back(recognizer.get());
  }
}

}  // namespace

CGPoint TouchDriver::toRoot(const UIViewPtr& view, CGPoint point) { return view->convertPointToView(point, nullptr); }

TouchDriver::Target TouchDriver::touchedAt(const UIViewPtr& view, CGPoint rootPoint, Touch kind) {
  Target target;
  if (!view) return target;
  // The test starts at the root, not at `view`, so a view lying over `view` from elsewhere in the
  // tree wins the hit and the target stays empty.
  UIViewPtr hit = rootOf(view)->hitTest(rootPoint);
  if (!hit || !hit->isDescendantOfView(view.get())) return target;
  target.hit = hit;
  const UITouch touch{rootPoint, foundation::Clock::monotonic(), 1, UITouchPhase::Began, hit};
  // The walk goes on past `view` up to the root, so recognisers around `view` are gathered too,
  // innermost first.
  for (UIViewPtr v = hit; v; v = v->superview()) {
    std::vector<UIGestureRecognizerPtr> receiving;
    for (const auto& r : v->gestureRecognizers()) {
      if (r->shouldReceiveTouch(touch)) receiving.push_back(r);
    }
    if (kind == Touch::Tap && takesTaps(*v, receiving)) {
      target.taker = v;
      target.control = dynamic_cast<UIControl*>(v.get());
      // A control is tapped directly, so its recognisers are not gathered.
      if (target.control) return target;
      target.recognizers.insert(target.recognizers.end(), receiving.begin(), receiving.end());
      addThoseWaitedOn(target.recognizers, *hit, touch);
      return target;
    }
    target.recognizers.insert(target.recognizers.end(), receiving.begin(), receiving.end());
  }
  return target;
}

void TouchDriver::stroke(const std::vector<UIGestureRecognizerPtr>& recognizers, const UIViewPtr& touched,
                         const std::vector<CGPoint>& from, const std::vector<CGPoint>& to, double seconds) {
  // The small subtraction absorbs rounding: a quotient of 3.0000000000000004 gives 3 steps, not 4,
  // while 3.2 gives 4. Zero seconds still gives one step, so at least one move is sent.
  const auto steps = static_cast<int>(std::max(1.0, std::ceil(seconds / kTouchSampleSeconds - 1e-9)));
  const double dt = seconds / steps;
  const auto began = touchesAt(from, touched, UITouchPhase::Began, 1);
  for (const auto& r : recognizers) r->touchesBegan(began);
  for (int i = 1; i <= steps; ++i) {
    letTimePass(dt);
    // The fraction reaches 1 on the last step, so the fingers arrive at `to` before they lift
    // there. `to` needs at least as many points as `from`.
    const double f = static_cast<double>(i) / steps;
    std::vector<CGPoint> now;
    for (size_t k = 0; k < from.size(); ++k) {
      now.push_back({from[k].x + (to[k].x - from[k].x) * f, from[k].y + (to[k].y - from[k].y) * f});
    }
    const auto moved = touchesAt(now, touched, UITouchPhase::Moved, 1);
    for (const auto& r : recognizers) r->touchesMoved(moved);
  }
  const auto ended = touchesAt(to, touched, UITouchPhase::Ended, 1);
  // Every recogniser hears the lift; the one-taker rule applies to taps only.
  for (const auto& r : recognizers) r->touchesEnded(ended);
}

bool TouchDriver::tap(const UIViewPtr& view, unsigned long taps) {
  if (!view) return false;
  const CGRect b = view->bounds();
  return tap(view, {b.midX(), b.midY()}, taps);
}

bool TouchDriver::tap(const UIViewPtr& view, CGPoint point, unsigned long taps) {
  if (!view) return false;
  const CGPoint root = toRoot(view, point);
  const Target target = touchedAt(view, root, Touch::Tap);
  if (!target.hit) return false;
  UIControl* control = target.control;
  for (unsigned long i = 1; i <= taps; ++i) {
    // For two taps the recognisers get a down and lift with count 1, then a pause of one sample,
    // then a down and lift with count 2.
    if (i > 1) letTimePass(kTouchSampleSeconds);
    if (control) {
      // Converted anew for each tap, since the control may have moved after the one before.
      control->handleTapAtPoint(control->convertPointFromView(root, nullptr));
      continue;
    }
    const auto down = touchesAt({root}, target.hit, UITouchPhase::Began, i);
    for (const auto& r : target.recognizers) r->touchesBegan(down);
    letTimePass(kTouchSampleSeconds);
    liftForTheFirstThatRecognises(target.recognizers, touchesAt({root}, target.hit, UITouchPhase::Ended, i));
  }
  return true;
}

UIViewPtr TouchDriver::tapTakerAt(const UIViewPtr& view, CGPoint point) {
  return view ? touchedAt(view, toRoot(view, point), Touch::Tap).taker.lock() : nullptr;
}

bool TouchDriver::longPress(const UIViewPtr& view, CGPoint point, double seconds) {
  // With equal ends the moves repeat one point, and the time between them lets a press delay run
  // out.
  return pan(view, point, point, seconds);
}

bool TouchDriver::pan(const UIViewPtr& view, CGPoint from, CGPoint to, double seconds) {
  if (!view) return false;
  const CGPoint start = toRoot(view, from);
  const Target target = touchedAt(view, start, Touch::Stroke);
  if (!target.hit) return false;
  // The end point is fixed in root coordinates before the stroke starts, so content that scrolls
  // under the finger does not shift it.
  stroke(target.recognizers, target.hit, {start}, {toRoot(view, to)}, seconds);
  return true;
}

bool TouchDriver::pinch(const UIViewPtr& view, CGPoint center, double scale, double seconds) {
  if (!view) return false;
  const CGPoint c = toRoot(view, center);
  // Only the centre is hit-tested; both fingers report that view even where they lie outside it.
  const Target target = touchedAt(view, c, Touch::Stroke);
  if (!target.hit) return false;
  // Were the starting span 100, a scale of 2 would move the fingers from 50 to 100 either side of
  // the centre, a span of 200.
  const double half = kPinchStartSpan / 2;
  const double endHalf = half * scale;
  stroke(target.recognizers, target.hit, {{c.x - half, c.y}, {c.x + half, c.y}},
         {{c.x - endHalf, c.y}, {c.x + endHalf, c.y}}, seconds);
  return true;
}

}  // namespace uikit
