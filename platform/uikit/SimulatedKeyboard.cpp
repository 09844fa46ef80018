/*
 * Plays the part of the on-screen keyboard: it holds a frame and a visible flag, announces its
 * moves, draws its keys and hands typed text to the focused input. Focus changes lead to show or
 * hide, and both end in move, which posts the "will" notifications before it returns and the "did"
 * ones later from the main run loop. The frame jumps to its end position at once, so drawing shows
 * no slide. Typing and deleting look up the input on each call and do not need the keyboard to be
 * visible.
 */
#include "platform/uikit/SimulatedKeyboard.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace uikit {
namespace {

// Null when nothing has the focus or the focused responder takes no key input, so callers must
// test it.
UIKeyInput* focusedInput() { return dynamic_cast<UIKeyInput*>(UIResponder::current()); }

// The keyboard's look: light keys on a grey tray, four rows.
constexpr double kTrayWhite = 0.82;
constexpr double kKeyWhite = 1;
constexpr double kFunctionKeyWhite = 0.68;
constexpr double kKeyInkWhite = 0.1;
constexpr double kKeyCornerRadius = 5;
constexpr double kKeyGap = 6;
constexpr double kRowGap = 12;
constexpr double kTrayInset = 3;
constexpr double kTopInset = 8;
constexpr double kLetterFontSize = 22;
constexpr double kFunctionFontSize = 14;
constexpr int kRows = 4;
constexpr double kLettersPerFullRow = 10;
// Shift and delete are this many letter keys wide; "123" and return too.
constexpr double kSideKeyWidthInLetters = 1.35;
constexpr double kReturnKeyWidthInLetters = 2.2;

// Ten, nine and seven keys; drawOverScreen centres the shorter rows and fits shift and delete into
// the space beside the last.
const char* const kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};

void drawKey(CGContext& context, const CGRect& key, const std::string& label, double white, double fontSize) {
  context.setFillColor(UIColor::colorWithWhite(white, 1));
  context.fillRoundedRect(key, kKeyCornerRadius);
  if (label.empty()) return;
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = NSTextAlignment::Center;
  context.drawText(
      NSAttributedString(label, {UIFont::systemFontOfSize(fontSize), UIColor::colorWithWhite(kKeyInkWhite, 1), style}),
      key, 1, true, true);
}

// A frame of the screen's width lying just under its bottom edge: where the keyboard rests when
// hidden and where it slides in from.
CGRect below(double height) {
  const CGRect screen = UIScreen::mainScreen().bounds();
  return {{0, screen.maxY()}, {screen.size.width, height}};
}

}  // namespace

SimulatedKeyboard& SimulatedKeyboard::shared() {
  static SimulatedKeyboard keyboard;
  // The lambda can name `keyboard` without capturing it because it is a static.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Toolkit, [] { keyboard.reset(); });
  return keyboard;
}

// Puts the state back without posting notifications, unlike hide.
void SimulatedKeyboard::reset() {
  visible_ = false;
  frame_ = below(kKeyboardHeight);
}

void SimulatedKeyboard::move(CGRect to, const char* will, const char* did) {
  // Built before frame_ changes, so the begin frame is the old one. The "will" and "did"
  // notifications carry this same dictionary.
  const foundation::Value info = foundation::Value::Dictionary{
      {UIKeyboardFrameBeginUserInfoKey, NSValue::valueWithCGRect(frame_)},
      {UIKeyboardFrameEndUserInfoKey, NSValue::valueWithCGRect(to)},
      {UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration},
      {UIKeyboardAnimationCurveUserInfoKey, kKeyboardAnimationCurve},
  };
  // Set before posting, so an observer called below finds the keyboard already at its new frame.
  frame_ = to;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.postNotificationName(UIKeyboardWillChangeFrameNotification, {}, info);
  center.postNotificationName(will, {}, info);
  // Copied into a string that the scheduled block owns, so the block does not depend on the
  // caller's pointer. It captures no `this` either.
  const std::string didName = did;
  foundation::RunLoop::main().scheduleAt(foundation::Clock::monotonic() + kKeyboardAnimationDuration,
                                         [info, didName] {
    auto& c = foundation::NotificationCenter::defaultCenter();
    c.postNotificationName(UIKeyboardDidChangeFrameNotification, {}, info);
    c.postNotificationName(didName, {}, info);
  });
}

void SimulatedKeyboard::show(double height) {
  // A hidden keyboard starts from below the screen at the new height; a visible one starts from
  // where it stands. On a screen 568 high, showing 216 moves the top from 568 to 352, and a
  // following 260 moves it from 352 to 308.
  if (!visible_) frame_ = below(height);
  visible_ = true;
  const CGRect screen = UIScreen::mainScreen().bounds();
  move({{0, screen.maxY() - height}, {screen.size.width, height}}, UIKeyboardWillShowNotification,
       UIKeyboardDidShowNotification);
}

void SimulatedKeyboard::hide() {
  // A second hide posts nothing. show has no such test: it announces a move even when the keyboard
  // is already up.
  if (!visible_) return;
  visible_ = false;
  // Slides out at the height it was shown with, which may differ from the default that reset uses.
  move(below(frame_.size.height), UIKeyboardWillHideNotification, UIKeyboardDidHideNotification);
}

void SimulatedKeyboard::inputDidBecomeFirstResponder(const UIKeyInput& input) { show(input.inputHeight()); }

void SimulatedKeyboard::inputDidResignFirstResponder(UIResponder* next) {
  // When another input takes the focus the keyboard stays up, and that input's own show adjusts
  // the height. A null `next` fails the cast and so hides it.
  if (!dynamic_cast<UIKeyInput*>(next)) hide();
}

// False means that no input had the focus and the text went nowhere.
bool SimulatedKeyboard::type(const std::string& text) {
  UIKeyInput* input = focusedInput();
  if (!input) return false;
  input->insertText(text);
  return true;
}

void SimulatedKeyboard::drawOverScreen(CGContext& context) const {
  // The keyboard belongs to an input on screen: one focused while it is in
  // no window puts none over the screen.
  const auto* input = dynamic_cast<const UIView*>(UIResponder::current());
  if (!visible_ || !input || !input->window()) return;
  // The fills below change the context's colour; saving the state keeps that from later drawing.
  context.saveGState();
  context.setFillColor(UIColor::colorWithWhite(kTrayWhite, 1));
  context.fillRect(frame_);
  const double width = frame_.size.width - 2 * kTrayInset;
  // Ten keys and nine gaps fill the inner width exactly: a frame 320 wide leaves 314, and (314 -
  // 54) / 10 gives keys of 26.
  const double letter = (width - (kLettersPerFullRow - 1) * kKeyGap) / kLettersPerFullRow;
  // Four gaps are taken off, one under each row, the last included. A height of 216 gives rows of
  // (216 - 8 - 48) / 4 = 40, with tops at 8, 60, 112 and 164.
  const double rowHeight = (frame_.size.height - kTopInset - kRows * kRowGap) / kRows;
  const auto rowTop = [&](int row) { return frame_.minY() + kTopInset + row * (rowHeight + kRowGap); };
  for (int row = 0; row < 3; ++row) {
    const std::string keys = kLetterRows[row];
    const double count = static_cast<double>(keys.size());
    // Half the space left over goes before the row. At a width of 314 the ten-key row starts at
    // the inset, the nine-key row 16 further in and the seven-key row 48, which leaves room for a
    // side key of 35.1 and its gap.
    double x = frame_.minX() + kTrayInset + (width - count * letter - (count - 1) * kKeyGap) / 2;
    for (char key : keys) {
      drawKey(context, {{x, rowTop(row)}, {letter, rowHeight}}, std::string(1, key), kKeyWhite, kLetterFontSize);
      x += letter + kKeyGap;
    }
  }
  // Shift and delete beside the last letter row.
  const double side = letter * kSideKeyWidthInLetters;
  drawKey(context, {{frame_.minX() + kTrayInset, rowTop(2)}, {side, rowHeight}}, "shift", kFunctionKeyWhite,
          kFunctionFontSize);
  drawKey(context, {{frame_.maxX() - kTrayInset - side, rowTop(2)}, {side, rowHeight}}, "del", kFunctionKeyWhite,
          kFunctionFontSize);
  // "123", the space bar and return.
  const double returnWidth = letter * kReturnKeyWidthInLetters;
  const double left = frame_.minX() + kTrayInset;
  drawKey(context, {{left, rowTop(3)}, {side, rowHeight}}, "123", kFunctionKeyWhite, kFunctionFontSize);
  // The space bar takes what the two outer keys and two gaps leave: 314 - 35.1 - 57.2 - 12 = 209.7
  // in the same example.
  drawKey(context, {{left + side + kKeyGap, rowTop(3)}, {width - side - returnWidth - 2 * kKeyGap, rowHeight}}, "space",
          kKeyWhite, kFunctionFontSize);
  drawKey(context, {{frame_.maxX() - kTrayInset - returnWidth, rowTop(3)}, {returnWidth, rowHeight}}, "return",
          kFunctionKeyWhite, kFunctionFontSize);
  context.restoreGState();
}

// Works like type: the focused input does the deleting, and false means there was none.
bool SimulatedKeyboard::deleteBackward() {
  UIKeyInput* input = focusedInput();
  if (!input) return false;
  input->deleteBackward();
  return true;
}

}  // namespace uikit
