/*
 * Drives the state machine behind a gesture. The touch entry points store the touches and call the
 * subclass hooks, which report progress through setState. That applies the delegate's answer and
 * any wait on other recognisers, then enterState changes the state, tells observers, runs the
 * actions and informs dependents. A recogniser must be owned by a shared_ptr, because the touch
 * methods and enterState call shared_from_this. Links between recognisers are weak, so neither
 * side keeps the other alive.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/uikit/UIView.h"

namespace uikit {

// The action is stored with a null owner, so removeTarget(nullptr) removes it.
UIGestureRecognizer::UIGestureRecognizer(Action action) { addTarget(nullptr, std::move(action)); }

void UIGestureRecognizer::addTarget(const void* owner, Action action) {
  if (action) targets_.push_back({owner, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* owner) {
  std::erase_if(targets_, [owner](const Target& t) { return t.owner == owner; });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) return;
  // Cancels while the touches are still stored, so the actions can read the gesture's current
  // location. The reset below also drops a recognition that was being held.
  if (isActive()) enterState(UIGestureRecognizerState::Cancelled);
  touches_.clear();
  reset();
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
  if (!other || other.get() == this) return;
  requiredToFail_.push_back(other);
  // The link is stored on both sides: this one asks requiredToFail_ whether to wait, and the other
  // uses dependents_ to report its outcome.
  other->dependents_.push_back(weak_from_this());
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UIGestureRecognizer::requiredToFail() const {
  std::vector<std::shared_ptr<UIGestureRecognizer>> alive;
  for (const auto& weak : requiredToFail_) {
    if (auto other = weak.lock()) alive.push_back(std::move(other));
  }
  return alive;
}

CGPoint UIGestureRecognizer::centroid() const {
  if (touches_.empty()) return lastLocation_;
  CGPoint sum;
  for (const UITouch& t : touches_) {
    sum.x += t.locationInWindow.x;
    sum.y += t.locationInWindow.y;
  }
  const double n = static_cast<double>(touches_.size());
  // Touches at (10, 20) and (30, 40) give (20, 30).
  return {sum.x / n, sum.y / n};
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
  const CGPoint p = centroid();
  return view ? view->convertPointFromView(p, nullptr) : p;
}

bool UIGestureRecognizer::canPreventGestureRecognizer(const UIGestureRecognizer&) const { return true; }

bool UIGestureRecognizer::shouldBegin() {
  if (!enabled_) return false;
  auto d = delegate();
  return !d || d->gestureRecognizerShouldBegin(*this);
}

bool UIGestureRecognizer::shouldReceiveTouch(const UITouch& touch) {
  if (!enabled_) return false;
  auto d = delegate();
  return !d || d->gestureRecognizerShouldReceiveTouch(*this, touch);
}

bool UIGestureRecognizer::isActive() const {
  return state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed;
}

bool UIGestureRecognizer::isFinished() const {
  return state_ == UIGestureRecognizerState::Ended || state_ == UIGestureRecognizerState::Cancelled ||
         state_ == UIGestureRecognizerState::Failed;
}

void UIGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches) {
  if (isFinished() || pendingRecognition_ || !enabled_) return;
  // An action run from the hook may release the last owner, so the object is held until the method
  // returns.
  const auto keep = shared_from_this();
  touches_ = touches;
  began(touches);
}

void UIGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches) {
  if (isFinished() || pendingRecognition_ || touches_.empty()) return;
  const auto keep = shared_from_this();
  touches_ = touches;
  moved(touches);
}

void UIGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches) {
  if (touches_.empty()) return;
  const auto keep = shared_from_this();
  touches_ = touches;
  // The hook runs with touches_ still filled, which keeps enterState from resetting halfway; the
  // reset follows below, once lastLocation_ is saved.
  if (!isFinished() && !pendingRecognition_) ended(touches);
  lastLocation_ = centroid();
  touches_.clear();
  if (isFinished()) reset();
}

void UIGestureRecognizer::touchesCancelled(const std::vector<UITouch>&) {
  if (touches_.empty()) return;
  const auto keep = shared_from_this();
  lastLocation_ = centroid();
  touches_.clear();
  if (!isFinished()) cancelled();
  if (state_ == UIGestureRecognizerState::Possible && !pendingRecognition_) {
    enterState(UIGestureRecognizerState::Failed);
  }
  if (isFinished()) reset();
}

void UIGestureRecognizer::reset() {
  pendingRecognition_ = false;
  resetGesture();
  // Already Possible means no change to report. Otherwise observers are told, but no actions run
  // and dependents hear nothing.
  if (state_ == UIGestureRecognizerState::Possible) return;
  const auto old = static_cast<long>(state_);
  state_ = UIGestureRecognizerState::Possible;
  didChangeValueForKey("state", old);
}

foundation::Value UIGestureRecognizer::valueForKeyPath(const std::string& keyPath) const {
  return keyPath == "state" ? foundation::Value(static_cast<long>(state_)) : foundation::Value();
}

bool UIGestureRecognizer::waitsForFailure() const {
  return std::any_of(requiredToFail_.begin(), requiredToFail_.end(), [](const auto& weak) {
    auto other = weak.lock();
    // A recogniser that saw no touches of this sequence cannot recognise it.
    return other && other->state_ == UIGestureRecognizerState::Possible &&
           (!other->touches_.empty() || other->waitingForMoreTouches());
  });
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
  // Only a step from Possible to Began or Ended counts as recognising, so a gesture that has begun
  // can change and end without asking the delegate again.
  const bool recognising = state_ == UIGestureRecognizerState::Possible &&
                           (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended);
  if (recognising && !shouldBegin()) state = UIGestureRecognizerState::Failed;
  if (recognising && state != UIGestureRecognizerState::Failed && waitsForFailure()) {
    // While held, state_ stays Possible and new or moved touches are ignored, until
    // requirementFinished enters pendingState_ or fails the gesture.
    pendingRecognition_ = true;
    pendingState_ = state;
    return;
  }
  enterState(state);
}

void UIGestureRecognizer::enterState(UIGestureRecognizerState state) {
  const auto keep = shared_from_this();
  const UIGestureRecognizerState old = state_;
  state_ = state;
  if (old == UIGestureRecognizerState::Possible &&
      (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended)) {
    ++recognitions_;
  }
  didChangeValueForKey("state", static_cast<long>(old));
  if (state != UIGestureRecognizerState::Failed) sendActions();
  // Dependents are told on the way out of Possible, so a continuous gesture settles their fate at
  // Began and not again at Ended.
  if (old == UIGestureRecognizerState::Possible) notifyDependents();
  // A held recognition may fire after the fingers have lifted, when touchesEnded has already
  // passed, so it has to reset here.
  if (isFinished() && touches_.empty()) reset();
}

void UIGestureRecognizer::notifyDependents() {
  const bool failed = state_ == UIGestureRecognizerState::Failed;
  const auto dependents = dependents_;
  for (const auto& weak : dependents) {
    if (auto d = weak.lock()) d->requirementFinished(failed);
  }
}

void UIGestureRecognizer::requirementFinished(bool failed) {
  if (state_ != UIGestureRecognizerState::Possible) return;
  if (!failed) {
    // The gesture this one waited on won: this one fails.
    pendingRecognition_ = false;
    // Failing also informs this recogniser's own dependents: if B requires A and C requires B, A
    // recognising fails B, which can release C.
    enterState(UIGestureRecognizerState::Failed);
    return;
  }
  // With A and B both required and both tracking touches, A failing leaves the hold in place until
  // B fails too.
  if (pendingRecognition_ && !waitsForFailure()) {
    pendingRecognition_ = false;
    enterState(pendingState_);
  }
}

void UIGestureRecognizer::sendActions() {
  // Copied because an action may add or remove targets while the loop runs.
  const auto targets = targets_;
  for (const Target& t : targets) t.action(*this);
}

}  // namespace uikit
