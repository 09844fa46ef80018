#pragma once
// One finger on the screen: where it is (in the coordinates of the root of
// the touched view's tree), when it was last sampled, how many quick taps
// it belongs to, and the view it first touched.
//
// Thread safety: a value; main thread only (it refers to a view).

#include <memory>

#include "platform/uikit/Geometry.h"

namespace uikit {

class UIView;

enum class UITouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct UITouch {
  CGPoint locationInWindow;
  double timestamp = 0;
  unsigned long tapCount = 1;
  UITouchPhase phase = UITouchPhase::Began;
  std::weak_ptr<UIView> view;

  // The touch's point in `view`'s space (nullptr: the root's).
  CGPoint locationInView(const UIView* view) const;
};

}  // namespace uikit
