#pragma once
// The on-screen keyboard, simulated: it rises when a text input becomes
// first responder and falls when no text input is, posting the platform's
// keyboard notifications on the default center with the animation
// duration, curve and begin/end frames in their user info; the "did"
// notifications follow once the duration has passed on the clock. Tests
// type through it into the first responder.
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/Geometry.h"

namespace uikit {

class CGContext;
class UIKeyInput;
class UIResponder;

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class SimulatedKeyboard {
 public:
  static SimulatedKeyboard& shared();

  bool isVisible() const { return visible_; }
  // Where the keyboard is: above the bottom of the screen when visible,
  // just below it when not.
  CGRect frame() const { return frame_; }
  // Rises to `height` (again: a change of input posts will-show anew).
  void show(double height);
  void hide();
  // Down and forgotten, without notices (a fresh app).
  void reset();
  // Text inputs report focus: the keyboard rises for an input and falls
  // when focus goes anywhere but another text input.
  void inputDidBecomeFirstResponder(const UIKeyInput& input);
  void inputDidResignFirstResponder(UIResponder* next);

  // While visible, the keyboard as the screen shows it over every window:
  // rows of letter keys, a space bar and a return key, in its frame.
  void drawOverScreen(CGContext& context) const;

  // Keys sent to the first responder; false when no text input has focus.
  bool type(const std::string& text);
  bool deleteBackward();
  bool pressReturn() { return type("\n"); }

 private:
  SimulatedKeyboard() = default;
  void move(CGRect to, const char* will, const char* did);

  bool visible_ = false;
  CGRect frame_;
};

}  // namespace uikit
