/*
 * Passes events along nextResponder and keeps a single pointer to the first responder. The pointer
 * does not own its target, so the destructor clears it.
 */
#include "platform/uikit/UIResponder.h"

namespace uikit {
namespace {

// The one first responder of the app (main thread only).
UIResponder*& firstResponder() {
  static UIResponder* responder = nullptr;
  return responder;
}

}  // namespace

UIResponder::~UIResponder() {
  if (firstResponder() == this) firstResponder() = nullptr;
}

void UIResponder::routerEventWithName(const std::string& eventName, const RouterUserInfo& userInfo) {
  if (UIResponder* next = nextResponder()) next->routerEventWithName(eventName, userInfo);
}

void UIResponder::motionBegan(UIEventSubtype motion) {
  if (UIResponder* next = nextResponder()) next->motionBegan(motion);
}

void UIResponder::motionEnded(UIEventSubtype motion) {
  if (UIResponder* next = nextResponder()) next->motionEnded(motion);
}

void UIResponder::deliverShake() {
  if (UIResponder* first = current()) first->motionBegan(UIEventSubtype::MotionShake);
  // Looked up again because handling motionBegan may have changed or cleared the first responder.
  if (UIResponder* first = current()) first->motionEnded(UIEventSubtype::MotionShake);
}

UIResponder* UIResponder::current() { return firstResponder(); }

bool UIResponder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!isReachable() || !canBecomeFirstResponder()) return false;
  UIResponder* previous = firstResponder();
  // A refusal here leaves the role where it was, with nobody told.
  if (previous && !previous->canResignFirstResponder()) return false;
  // The role moves before either side is told, so current() already gives the new responder inside
  // both callbacks; the old one hears first.
  firstResponder() = this;
  if (previous) previous->didResignFirstResponder(this);
  didBecomeFirstResponder();
  return true;
}

bool UIResponder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  forgoFirstResponder();
  return true;
}

void UIResponder::forgoFirstResponder() {
  if (!isFirstResponder()) return;
  // Cleared before the callback, so the responder no longer counts as first while it is being
  // told.
  firstResponder() = nullptr;
  didResignFirstResponder(nullptr);
}

}  // namespace uikit
