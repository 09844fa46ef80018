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

TextLayout UITextView::layoutWithin(double width) const {
  const double textWidth = width - textContainerInset_.left - textContainerInset_.right - 2 * kLineFragmentPadding;
  // An empty text, or one ending in a line break, still has the height of
  // the line the caret stands on.
  const std::string measured = buffer_.text().empty() || buffer_.text().back() == '\n' ? buffer_.text() + " "
                                                                                        : buffer_.text();
  TextAttributes attributes;
  attributes.font = font_;
  return TextLayout(NSAttributedString(measured, attributes), std::max(0.0, textWidth));
}

CGSize UITextView::sizeThatFits(const CGSize& size) const {
  const TextLayout layout = layoutWithin(size.width);
  return {size.width, std::ceil(layout.usedSize().height) + textContainerInset_.top + textContainerInset_.bottom};
}

void UITextView::scrollCaretToVisible() {
  const TextLayout layout = layoutWithin(bounds().size.width);
  if (layout.lines().empty()) return;
  const uint64_t caret = buffer_.selectedRange().location + buffer_.selectedRange().length;
  // The caret's line: the first that reaches past it, else the last.
  const auto found = std::find_if(layout.lines().begin(), layout.lines().end(), [caret](const TextLine& line) {
    return caret < line.range.location + line.range.length;
  });
  const TextLine& line = found == layout.lines().end() ? layout.lines().back() : *found;
  // In content coordinates the line starts at inset.top + line.top; the
  // container's insets stay in view around it, as they do around the text,
  // and its bottom is rounded up as the content size is.
  const double bottom = std::ceil(line.top + line.height());
  scrollRectToVisible(
      CGRectMake(contentOffset().x, line.top, 1, bottom - line.top + textContainerInset_.top + textContainerInset_.bottom),
      false);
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
  // After the delegate has resized the view for the new text: what is typed
  // is always in view.
  scrollCaretToVisible();
  foundation::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, {}, {},
                                                                       this);
}

}  // namespace uikit
