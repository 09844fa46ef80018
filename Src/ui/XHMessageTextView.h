#pragma once
// A multi-line text input that draws a placeholder text at a chosen offset
// while its text is empty, unless told to hide it. The placeholder takes
// the view's font (the system font of kPlaceholderFontSize when it has
// none), its alignment, and truncates at the tail.
//
// The toolkit draws a view's content afresh each time the tree is drawn, so
// changes of text or placeholder show on the next drawing without a
// request to redraw.
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/UITextView.h"

class XHMessageTextView : public uikit::UITextView {
 public:
  static constexpr double kPlaceholderFontSize = 15;
  static constexpr float kDefaultPlaceHolderX = 10;
  static constexpr float kDefaultPlaceHolderY = 7;

  // initWithFrame: / initWithCoder:
  explicit XHMessageTextView(const uikit::CGRect& frame = {});

  const std::string& placeHolder() const { return placeHolder_; }
  void setPlaceHolder(const std::string& text) { placeHolder_ = text; }
  const uikit::UIColorPtr& placeHolderTextColor() const { return placeHolderTextColor_; }
  void setPlaceHolderTextColor(uikit::UIColorPtr color) { placeHolderTextColor_ = std::move(color); }
  float placeHolderX = kDefaultPlaceHolderX;
  float placeHolderY = kDefaultPlaceHolderY;
  bool hidePlaceHolder = false;

  // The platform's drawing, then the placeholder when it is due.
  void drawRect(const uikit::CGRect& rect) override;

 private:
  std::string placeHolder_;
  uikit::UIColorPtr placeHolderTextColor_;
};
