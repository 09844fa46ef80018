#pragma once
// The responder chain: a view's next responder is the controller whose
// view it is, else its superview; a controller's is its view's superview.
// One responder at a time is the first responder (the text input being
// typed into); becoming it first asks the current one to resign.
//
// Thread safety: main thread only.

namespace uikit {

class UIResponder {
 public:
  UIResponder() = default;
  virtual ~UIResponder();
  UIResponder(const UIResponder&) = delete;
  UIResponder& operator=(const UIResponder&) = delete;

  virtual UIResponder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Answers whether this responder is first responder afterwards.
  bool becomeFirstResponder();
  // Answers whether it gave the role up (or never had it).
  bool resignFirstResponder();
  // Gives the role up without asking whether it may (a forced end of editing).
  void forgoFirstResponder();
  bool isFirstResponder() const { return current() == this; }
  // The first responder, or nullptr.
  static UIResponder* current();

 protected:
  // Told after the role changed; `next` is the new first responder (or
  // nullptr) when this one resigns.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder(UIResponder* /*next*/) {}
};

}  // namespace uikit
