#include "platform/uikit/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TextLayout.h"

namespace uikit {

UITextView::UITextView() { setUp(); }

UITextView::UITextView(const CGRect& frame) : UIScrollView(frame) { setUp(); }

void UITextView::setUp() {
  setAlwaysBounceVertical(true);
  updateContentSize();
}

void UITextView::setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
  textDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
}

void UITextView::setText(const std::string& text) {
  buffer_.setText(text);
  updateContentSize();
}

void UITextView::setSelectedRange(NSRange range) {
  buffer_.setSelectedRange(range);
  if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

void UITextView::setFont(UIFontPtr font) {
  font_ = std::move(font);
  updateContentSize();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
  textContainerInset_ = inset;
  updateContentSize();
}

void UITextView::drawRect(const CGRect&) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || buffer_.length() == 0) return;
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = textAlignment_;
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  attributes.paragraphStyle = style;
  // Laid out in content coordinates inside the container's insets, as
  // sizeThatFits measures it, so the drawn text scrolls with the content.
  const double width = bounds().size.width - textContainerInset_.left - textContainerInset_.right -
                       2 * kLineFragmentPadding;
  const double height = std::max(contentSize().height, bounds().size.height) - textContainerInset_.top -
                        textContainerInset_.bottom;
  context->drawText(NSAttributedString(buffer_.text(), attributes),
                    CGRectMake(textContainerInset_.left + kLineFragmentPadding, textContainerInset_.top, std::max(0.0, width),
                               std::max(0.0, height)),
                    0, false, false);
}

CGSize UITextView::sizeThatFits(const CGSize& size) const {
  const double width = size.width - textContainerInset_.left - textContainerInset_.right - 2 * kLineFragmentPadding;
  // An empty text still has the height of one line.
  const std::string measured = buffer_.text().empty() || buffer_.text().back() == '\n' ? buffer_.text() + " "
                                                                                        : buffer_.text();
  TextAttributes attributes;
  attributes.font = font_;
  const TextLayout layout(NSAttributedString(measured, attributes), std::max(0.0, width));
  return {size.width, std::ceil(layout.usedSize().height) + textContainerInset_.top + textContainerInset_.bottom};
}

void UITextView::updateContentSize() {
  const CGSize size = bounds().size;
  setContentSize({size.width, sizeThatFits(size).height});
}

void UITextView::didChangeSize() {
  UIScrollView::didChangeSize();
  updateContentSize();
}

bool UITextView::canBecomeFirstResponder() const {
  auto d = delegate();
  return editable_ && (!d || d->textViewShouldBeginEditing(const_cast<UITextView&>(*this)));
}

bool UITextView::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textViewShouldEndEditing(const_cast<UITextView&>(*this));
}

double UITextView::inputHeight() const { return inputView_ ? inputView_->frame().size.height : kKeyboardHeight; }

void UITextView::didBecomeFirstResponder() {
  SimulatedKeyboard::shared().inputDidBecomeFirstResponder(*this);
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
}

void UITextView::didResignFirstResponder(UIResponder* next) {
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  SimulatedKeyboard::shared().inputDidResignFirstResponder(next);
}

void UITextView::insertText(const std::string& text) {
  if (isFirstResponder()) replaceTyped(buffer_.selectedRange(), text);
}

void UITextView::deleteBackward() {
  if (!isFirstResponder()) return;
  // The delete key on an empty text still asks, with an empty range.
  replaceTyped(buffer_.rangeForDeleteBackward(), "");
}

void UITextView::replaceTyped(NSRange range, const std::string& text) {
  auto d = delegate();
  if (d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, text)) return;
  if (range.length == 0 && text.empty()) return;
  buffer_.replace(range, text);
  updateContentSize();
  if (d) d->textViewDidChangeSelection(*this);
  if (d) d->textViewDidChange(*this);
  foundation::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, {}, {},
                                                                       this);
}

}  // namespace uikit
