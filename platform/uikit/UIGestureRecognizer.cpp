#include "platform/uikit/UIGestureRecognizer.h"

namespace uikit {

bool UIGestureRecognizer::shouldBegin() {
  if (!enabled_) return false;
  auto d = delegate();
  return !d || d->gestureRecognizerShouldBegin(*this);
}

}  // namespace uikit
