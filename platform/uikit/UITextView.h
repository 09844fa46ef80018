#pragma once
// A multi-line, scrolling text input: text with a font, colour and
// alignment laid out with the toolkit's metrics inside its text container
// inset, and a delegate asked before editing begins and ends and before
// each change of text (by UTF-16 range; the return key inserts "\n"
// through the same question), told after each change and each move of
// the selection. Typed changes post UITextViewTextDidChangeNotification
// (sender: the view); setText tells no one. Its content size follows the
// text, it draws the text where the layout puts it, and after each typed
// change it scrolls the caret's line into view.
//
// Thread safety: main thread only.

#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIScrollView.h"

namespace uikit {

class UITextView;

inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

// Every method is optional; it also hears the scroll view's calls.
class UITextViewDelegate : public UIScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
  virtual void textViewDidBeginEditing(UITextView&) {}
  virtual bool textViewShouldEndEditing(UITextView&) { return true; }
  virtual void textViewDidEndEditing(UITextView&) {}
  virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange, const std::string&) {
    return true;
  }
  virtual void textViewDidChange(UITextView&) {}
  virtual void textViewDidChangeSelection(UITextView&) {}
};

class UITextView : public UIScrollView, public UIKeyInput {
 public:
  static constexpr double kDefaultFontSize = 12;
  // Space between the text and the container's sides.
  static constexpr double kLineFragmentPadding = 5;

  UITextView();
  explicit UITextView(const CGRect& frame);

  std::shared_ptr<UITextViewDelegate> delegate() const { return textDelegate_.lock(); }
  void setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

  const std::string& text() const { return buffer_.text(); }
  void setText(const std::string& text);
  NSRange selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(NSRange range);
  const UIFontPtr& font() const { return font_; }
  void setFont(UIFontPtr font);
  const UIColorPtr& textColor() const { return textColor_; }
  void setTextColor(UIColorPtr color) { textColor_ = std::move(color); }
  NSTextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  UIEdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(const UIEdgeInsets& inset);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
  const UIViewPtr& inputView() const { return inputView_; }
  void setInputView(UIViewPtr view) { inputView_ = std::move(view); }

  // The text's height within the width, container insets included.
  CGSize sizeThatFits(const CGSize& size) const override;
  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;
  void handleTap() override { becomeFirstResponder(); }
  std::string describedText() const override { return text(); }
  void drawRect(const CGRect& rect) override;

  bool hasText() const override { return buffer_.length() > 0; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  double inputHeight() const override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder(UIResponder* next) override;
  void didChangeSize() override;

 private:
  void setUp();
  void replaceTyped(NSRange range, const std::string& text);
  void updateContentSize();
  // The text's lines within a view `width` wide, as measured and drawn.
  TextLayout layoutWithin(double width) const;
  // Scrolls the line of the caret (the selection's end) into view, with the
  // container's insets around it.
  void scrollCaretToVisible();

  std::weak_ptr<UITextViewDelegate> textDelegate_;
  TextBuffer buffer_;
  UIFontPtr font_ = UIFont::systemFontOfSize(kDefaultFontSize);
  UIColorPtr textColor_ = UIColor::blackColor();
  NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
  UIEdgeInsets textContainerInset_{8, 0, 8, 0};
  bool editable_ = true;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
  bool enablesReturnKey_ = false;
  UIViewPtr inputView_;
};

}  // namespace uikit
