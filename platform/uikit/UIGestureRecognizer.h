#pragma once
// A gesture recogniser: attached to a view, fed the touches that land on
// that view or its subviews, it moves through the platform's states and
// calls its actions when it recognises (discrete gestures) or as it begins,
// changes and ends (continuous gestures).
//
// A recogniser that requires another to fail holds its recognition until
// the other fails (then it fires) or recognises (then it fails). The
// delegate decides whether a touch is received and whether the gesture may
// begin; its optional questions answer the defaults when not overridden.
// The "state" key can be observed (NSKeyValueObserving).
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Lifeline.h"
#include "platform/uikit/NSKeyValueObserving.h"
#include "platform/uikit/UITouch.h"

namespace uikit {

class UIGestureRecognizer;
class UIView;

enum class UIGestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized = UIGestureRecognizerState::Ended;

class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch&) { return true; }
};

class UIGestureRecognizer : public NSKeyValueObservable, public std::enable_shared_from_this<UIGestureRecognizer> {
 public:
  using Action = std::function<void(UIGestureRecognizer&)>;

  UIGestureRecognizer() = default;
  explicit UIGestureRecognizer(Action action);
  ~UIGestureRecognizer() override = default;
  UIGestureRecognizer(const UIGestureRecognizer&) = delete;
  UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

  // Actions; `owner` identifies an action for removal.
  void addTarget(const void* owner, Action action);
  void removeTarget(const void* owner);

  UIGestureRecognizerState state() const { return state_; }
  // How many gestures it has recognised (a discrete one ended, a continuous
  // one began): the touch dispatch sees which recogniser takes a touch.
  std::uint64_t recognitions() const { return recognitions_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
  // The view it is attached to (set by UIView::addGestureRecognizer).
  UIView* view() const { return view_; }

  void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
  // The recognisers this one waits on, still alive.
  std::vector<std::shared_ptr<UIGestureRecognizer>> requiredToFail() const;

  // Where the gesture is: the centroid of its touches (their last place
  // once lifted) in `view`'s space.
  CGPoint locationInView(const UIView* view) const;
  size_t numberOfTouches() const { return touches_.size(); }

  // Whether this recogniser, once it has recognised a touch, keeps
  // `other` from recognising it too (the phone's default: it does).
  virtual bool canPreventGestureRecognizer(const UIGestureRecognizer& other) const;

  // Whether a gesture starting now may begin: enabled, and the delegate (if
  // any) agrees.
  bool shouldBegin();
  // Whether the recogniser takes part in a touch sequence with this touch.
  bool shouldReceiveTouch(const UITouch& touch);

  // Touch input, from the touch dispatch: the touches that changed. A
  // recogniser in an end state ignores them until reset.
  void touchesBegan(const std::vector<UITouch>& touches);
  void touchesMoved(const std::vector<UITouch>& touches);
  void touchesEnded(const std::vector<UITouch>& touches);
  void touchesCancelled(const std::vector<UITouch>& touches);
  // Back to Possible once a touch sequence is over.
  void reset();

  foundation::Value valueForKeyPath(const std::string& keyPath) const override;

 protected:
  // What each kind of gesture does with touches; `touches()` already holds
  // the new positions.
  virtual void began(const std::vector<UITouch>&) {}
  virtual void moved(const std::vector<UITouch>&) {}
  virtual void ended(const std::vector<UITouch>&) {}
  virtual void cancelled() { if (isActive()) setState(UIGestureRecognizerState::Cancelled); }
  virtual void resetGesture() {}
  // True between the taps of a multi-tap gesture: no finger is down, yet
  // the gesture may still recognise.
  virtual bool waitingForMoreTouches() const { return false; }

  // Moves to a state as the platform does: a recognition waiting on a
  // required failure is held; Began and Ended of a gesture the delegate
  // refuses become Failed. Fires the actions where the state calls for it.
  void setState(UIGestureRecognizerState state);
  bool isActive() const;
  bool isFinished() const;
  const std::vector<UITouch>& touches() const { return touches_; }
  // Centroid of the current touches in root coordinates.
  CGPoint centroid() const;
  // `call` wrapped for a timer of the gesture: it does nothing once the
  // recogniser is gone and keeps it alive while it runs.
  template <typename Call>
  auto whileAlive(Call call) {
    return lifeline_.bind(this, std::move(call));
  }

 private:
  friend class UIView;
  struct Target {
    const void* owner;
    Action action;
  };

  void enterState(UIGestureRecognizerState state);
  bool waitsForFailure() const;
  // A recogniser this one waits on has finished.
  void requirementFinished(bool failed);
  void notifyDependents();
  void sendActions();

  UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
  std::uint64_t recognitions_ = 0;
  bool enabled_ = true;
  bool pendingRecognition_ = false;
  UIGestureRecognizerState pendingState_ = UIGestureRecognizerState::Possible;
  std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
  UIView* view_ = nullptr;  // the view owns its recognisers
  std::vector<Target> targets_;
  std::vector<UITouch> touches_;
  CGPoint lastLocation_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> requiredToFail_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> dependents_;
  foundation::Lifeline lifeline_;
};

using UIGestureRecognizerPtr = std::shared_ptr<UIGestureRecognizer>;

}  // namespace uikit
