#include "platform/uikit/SimulatedKeyboard.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {
namespace {

UIKeyInput* focusedInput() { return dynamic_cast<UIKeyInput*>(UIResponder::current()); }

CGRect below(double height) {
  const CGRect screen = UIScreen::mainScreen().bounds();
  return {{0, screen.maxY()}, {screen.size.width, height}};
}

}  // namespace

SimulatedKeyboard& SimulatedKeyboard::shared() {
  static SimulatedKeyboard keyboard;
  [[maybe_unused]] static const bool joined =
      foundation::SingleInstances::join(foundation::SingleInstances::Layer::Toolkit, [] { keyboard.reset(); });
  return keyboard;
}

void SimulatedKeyboard::reset() {
  visible_ = false;
  frame_ = below(kKeyboardHeight);
}

void SimulatedKeyboard::move(CGRect to, const char* will, const char* did) {
  const foundation::Value info = foundation::Value::Dictionary{
      {UIKeyboardFrameBeginUserInfoKey, NSValue::valueWithCGRect(frame_)},
      {UIKeyboardFrameEndUserInfoKey, NSValue::valueWithCGRect(to)},
      {UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration},
      {UIKeyboardAnimationCurveUserInfoKey, kKeyboardAnimationCurve},
  };
  frame_ = to;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.postNotificationName(UIKeyboardWillChangeFrameNotification, {}, info);
  center.postNotificationName(will, {}, info);
  const std::string didName = did;
  foundation::RunLoop::main().scheduleAt(foundation::Clock::current() + kKeyboardAnimationDuration,
                                         [info, didName] {
    auto& c = foundation::NotificationCenter::defaultCenter();
    c.postNotificationName(UIKeyboardDidChangeFrameNotification, {}, info);
    c.postNotificationName(didName, {}, info);
  });
}

void SimulatedKeyboard::show(double height) {
  if (!visible_) frame_ = below(height);
  visible_ = true;
  const CGRect screen = UIScreen::mainScreen().bounds();
  move({{0, screen.maxY() - height}, {screen.size.width, height}}, UIKeyboardWillShowNotification,
       UIKeyboardDidShowNotification);
}

void SimulatedKeyboard::hide() {
  if (!visible_) return;
  visible_ = false;
  move(below(frame_.size.height), UIKeyboardWillHideNotification, UIKeyboardDidHideNotification);
}

void SimulatedKeyboard::inputDidBecomeFirstResponder(const UIKeyInput& input) { show(input.inputHeight()); }

void SimulatedKeyboard::inputDidResignFirstResponder(UIResponder* next) {
  if (!dynamic_cast<UIKeyInput*>(next)) hide();
}

bool SimulatedKeyboard::type(const std::string& text) {
  UIKeyInput* input = focusedInput();
  if (!input) return false;
  input->insertText(text);
  return true;
}

bool SimulatedKeyboard::deleteBackward() {
  UIKeyInput* input = focusedInput();
  if (!input) return false;
  input->deleteBackward();
  return true;
}

}  // namespace uikit
