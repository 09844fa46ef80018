#pragma once
// A gesture recogniser: enabled flag, the view it is on and an optional
// delegate, asked before the gesture begins (its optional questions answer
// the recogniser's defaults when not overridden).
//
// Thread safety: main thread only.

#include <memory>

namespace uikit {

class UIGestureRecognizer;
class UIView;

class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
};

class UIGestureRecognizer {
 public:
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

  // Whether a gesture starting now may begin: enabled, and the delegate (if
  // any) agrees.
  bool shouldBegin();

 private:
  bool enabled_ = true;
  std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
};

}  // namespace uikit
