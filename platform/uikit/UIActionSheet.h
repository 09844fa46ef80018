#pragma once
// An action sheet: an optional title, the destructive button first, the
// other buttons, and the cancel button last. showInView puts it on screen
// over a view; the delegate hears the clicked button and the dismissal. It
// draws at the bottom of the screen: a card with the title and the buttons
// (the destructive one in red), and the cancel button in a card of its own
// below.
//
// Thread safety: main thread only.

#include "platform/uikit/ButtonAlert.h"

namespace uikit {

class UIActionSheet;

// Every method is optional.
class UIActionSheetDelegate {
 public:
  virtual ~UIActionSheetDelegate() = default;
  virtual void willPresentActionSheet(UIActionSheet&) {}
  virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, long) {}
  virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, long) {}
  virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long) {}
};

class UIActionSheet : public DelegatedButtonAlert<UIActionSheet, UIActionSheetDelegate> {
 public:
  static constexpr DelegateCalls kDelegateCalls{&UIActionSheetDelegate::willPresentActionSheet,
                                                &UIActionSheetDelegate::actionSheetClickedButtonAtIndex,
                                                &UIActionSheetDelegate::actionSheetWillDismissWithButtonIndex,
                                                &UIActionSheetDelegate::actionSheetDidDismissWithButtonIndex};

  UIActionSheet(const std::string& title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                const std::vector<std::string>& otherButtonTitles);

  long destructiveButtonIndex() const { return destructiveIndex_; }
  long firstOtherButtonIndex() const { return firstOther_; }
  // The view it was shown over (null once dismissed or never shown).
  UIViewPtr shownInView() const { return shownOver(); }
  void showInView(const UIViewPtr& view) { presentOver(view); }

 protected:
  void drawCard(CGContext& context, const CGRect& screen) const override;

 private:
  long destructiveIndex_ = -1;
  long firstOther_ = -1;
};

}  // namespace uikit
