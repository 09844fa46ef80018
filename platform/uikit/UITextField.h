#pragma once
// A one-line text field: text or its placeholder, secure entry (shown as
// dots), keyboard and return-key settings, an optional input view shown in
// place of the keyboard, and a delegate asked before editing begins and
// ends and before each change of characters (by UTF-16 range). A tap gives
// it the focus; the keyboard's return key asks textFieldShouldReturn. Typed
// changes fire UIControlEventEditingChanged and post
// UITextFieldTextDidChangeNotification (sender: the field); setText does
// neither.
//
// Thread safety: main thread only.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/NSParagraphStyle.h"

namespace uikit {

class UITextField;

inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

// Every method is optional.
class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
  virtual void textFieldDidBeginEditing(UITextField&) {}
  virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
  virtual void textFieldDidEndEditing(UITextField&) {}
  virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange, const std::string&) {
    return true;
  }
  virtual bool textFieldShouldClear(UITextField&) { return true; }
  virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

enum class UITextBorderStyle { None = 0, Line, Bezel, RoundedRect };

class UITextField : public UIControl, public UIKeyInput {
 public:
  static constexpr double kDefaultFontSize = 17;
  // What a secure field shows for each character.
  static constexpr const char* kSecureDot = "\u2022";

  using UIControl::UIControl;

  std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

  const std::string& text() const { return buffer_.text(); }
  void setText(const std::string& text) { buffer_.setText(text); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder) { placeholder_ = placeholder; }
  // Colour of the placeholder while the field is empty.
  const UIColorPtr& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(UIColorPtr color) { placeholderColor_ = std::move(color); }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }
  // What the field shows: the text (dots when secure), else the placeholder.
  std::string displayedText() const;
  NSRange selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(NSRange range) { buffer_.setSelectedRange(range); }

  const UIFontPtr& font() const { return font_; }
  void setFont(UIFontPtr font) { font_ = std::move(font); }
  const UIColorPtr& textColor() const { return textColor_; }
  void setTextColor(UIColorPtr color) { textColor_ = std::move(color); }
  NSTextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }
  UITextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(UITextBorderStyle style) { borderStyle_ = style; }
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
  const UIViewPtr& inputView() const { return inputView_; }
  void setInputView(UIViewPtr view) { inputView_ = std::move(view); }
  bool isEditing() const { return isFirstResponder(); }

  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;
  void handleTap() override { becomeFirstResponder(); }
  std::string describedText() const override { return displayedText(); }

  // Keyboard input.
  bool hasText() const override { return buffer_.length() > 0; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  double inputHeight() const override;
  // The displayed text, or the placeholder while empty, on one line,
  // centred vertically.
  void drawRect(const CGRect& rect) override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder(UIResponder* next) override;

 private:
  void replaceTyped(NSRange range, const std::string& text);

  std::weak_ptr<UITextFieldDelegate> delegate_;
  TextBuffer buffer_;
  std::string placeholder_;
  UIColorPtr placeholderColor_ = UIColor::colorWithWhite(0.7, 1);
  bool secure_ = false;
  UIFontPtr font_ = UIFont::systemFontOfSize(kDefaultFontSize);
  UIColorPtr textColor_ = UIColor::blackColor();
  NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
  UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
  UIKeyboardType keyboardType_ = UIKeyboardType::Default;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
  bool enablesReturnKey_ = false;
  UIViewPtr inputView_;
};

}  // namespace uikit
