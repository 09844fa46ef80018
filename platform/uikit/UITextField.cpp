/*
 * Runs a text field's editing on top of a text buffer. Keyboard input arrives through insertText
 * and deleteBackward, which act only while the field has the focus and pass changes to
 * replaceTyped, where the delegate may refuse them. Focus changes are passed on to the shared
 * simulated keyboard, the delegate and the control's event listeners.
 */
#include "platform/uikit/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/SimulatedKeyboard.h"

namespace uikit {

std::string UITextField::displayedText() const {
  if (!hasText()) return placeholder_;
  if (!secure_) return text();
  std::string dots;
  // One dot per unit of the buffer's length, so "abc" shows three dots.
  for (uint64_t i = 0; i < buffer_.length(); ++i) dots += kSecureDot;
  return dots;
}

bool UITextField::canBecomeFirstResponder() const {
  auto d = delegate();
  // A disabled field refuses before the delegate is asked. The cast is needed because the delegate
  // takes a non-const field while this query is const.
  return isEnabled() && (!d || d->textFieldShouldBeginEditing(const_cast<UITextField&>(*this)));
}

bool UITextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(const_cast<UITextField&>(*this));
}

double UITextField::inputHeight() const { return inputView_ ? inputView_->frame().size.height : kKeyboardHeight; }

void UITextField::didBecomeFirstResponder() {
  SimulatedKeyboard::shared().inputDidBecomeFirstResponder(*this);
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
}

void UITextField::didResignFirstResponder(UIResponder* next) {
  // Reverses the order used on gaining focus: delegate and listeners hear of the end before the
  // keyboard does.
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  SimulatedKeyboard::shared().inputDidResignFirstResponder(next);
}

void UITextField::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  const bool empty = buffer_.length() == 0;
  if (!context || (empty && placeholder_.empty())) return;
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = textAlignment_;
  style->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
  const NSAttributedString text(empty ? placeholder_ : displayedText(),
                                {font_, empty ? placeholderColor_ : textColor_, style});
  context->drawText(text, rect, 1, true, true);
}

void UITextField::insertText(const std::string& text) {
  if (!isEditing()) return;
  // Only a lone line break counts as the return key, and it is never inserted; a longer text
  // containing one goes to replaceTyped.
  if (text == "\n") {
    auto d = delegate();
    if (!d || d->textFieldShouldReturn(*this)) sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return;
  }
  replaceTyped(buffer_.selectedRange(), text);
}

void UITextField::deleteBackward() {
  if (!isEditing()) return;
  const NSRange range = buffer_.rangeForDeleteBackward();
  // With nothing to delete the delegate is not asked and no event fires.
  if (range.length > 0) replaceTyped(range, "");
}

void UITextField::replaceTyped(NSRange range, const std::string& text) {
  auto d = delegate();
  if (d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, text)) return;
  // The buffer changes before the event and the notification, so listeners read the new text.
  buffer_.replace(range, text);
  sendActionsForControlEvents(UIControlEventEditingChanged);
  foundation::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, {}, {},
                                                                       this);
}

}  // namespace uikit
