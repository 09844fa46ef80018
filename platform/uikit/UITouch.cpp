/*
 * Turns a touch's root-space point into a given view's coordinates on demand.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"

namespace uikit {

CGPoint UITouch::locationInView(const UIView* target) const {
  return target ? target->convertPointFromView(locationInWindow, nullptr) : locationInWindow;
}

}  // namespace uikit
