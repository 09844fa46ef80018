#pragma once
// The responder chain: a view's next responder is the controller whose
// view it is, else its superview; a controller's is its view's superview.
// One responder at a time is the first responder (the text input being
// typed into); becoming it first asks the current one to resign. A
// responder out of the user's reach (a view in no window) cannot become it.
//
// Router events climb the same chain: a view raises a named event, each
// responder passes it to its next one unless it overrides
// routerEventWithName to handle it (and then decides whether to pass it on).
//
// Thread safety: main thread only.

#include <functional>
#include <map>
#include <string>

#include "platform/foundation/Value.h"

namespace uikit {

class UIResponder;

// What kind of motion a motion event reports.
enum class UIEventSubtype { None, MotionShake };

// The user info of a router event: its plain values, and the responders it
// names (a cell, a view), valid while the event climbs the chain.
struct RouterUserInfo {
  foundation::Value values;
  std::map<std::string, UIResponder*, std::less<>> responders;

  // The named responder, or nullptr.
  UIResponder* responder(const std::string& key) const {
    const auto found = responders.find(key);
    return found == responders.end() ? nullptr : found->second;
  }
};

class UIResponder {
 public:
  UIResponder() = default;
  virtual ~UIResponder();
  UIResponder(const UIResponder&) = delete;
  UIResponder& operator=(const UIResponder&) = delete;

  virtual UIResponder* nextResponder() const { return nullptr; }

  // Passes the event unchanged to the next responder; the end of the chain
  // drops it.
  virtual void routerEventWithName(const std::string& eventName, const RouterUserInfo& userInfo);

  // Motion of the device (a shake), delivered to the first responder; each
  // passes it to its next responder unless it overrides these.
  virtual void motionBegan(UIEventSubtype motion);
  virtual void motionEnded(UIEventSubtype motion);
  // The device was shaken: motionBegan then motionEnded reach the first
  // responder; nothing happens while there is none.
  static void deliverShake();

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Answers whether this responder is first responder afterwards; one out
  // of reach refuses at once, before anyone is asked or told.
  bool becomeFirstResponder();
  // Answers whether it gave the role up (or never had it).
  bool resignFirstResponder();
  // Gives the role up without asking whether it may (a forced end of editing).
  void forgoFirstResponder();
  bool isFirstResponder() const { return current() == this; }
  // The first responder, or nullptr.
  static UIResponder* current();

 protected:
  // Whether the user can reach this responder: a view must be in a window.
  virtual bool isReachable() const { return true; }
  // Told after the role changed; `next` is the new first responder (or
  // nullptr) when this one resigns.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder(UIResponder* /*next*/) {}
};

}  // namespace uikit
