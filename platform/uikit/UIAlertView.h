#pragma once
// An alert view: title, message, a cancel button (index 0 when given) and
// other buttons after it. showOverView() puts it on screen over the view it
// belongs to (the phone's show() over the whole app is left out: every alert
// goes with its screen); the delegate hears the clicked button and the
// dismissal with its index. It draws as a card in
// the middle of the screen: the title in bold, the message, and the buttons
// side by side when there are two, else one under another.
//
// Thread safety: main thread only.

#include "platform/uikit/ButtonAlert.h"

namespace uikit {

class UIAlertView;

// Every method is optional.
class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void willPresentAlertView(UIAlertView&) {}
  virtual void alertViewClickedButtonAtIndex(UIAlertView&, long) {}
  virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, long) {}
  virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, long) {}
};

class UIAlertView : public DelegatedButtonAlert<UIAlertView, UIAlertViewDelegate> {
 public:
  static constexpr DelegateCalls kDelegateCalls{&UIAlertViewDelegate::willPresentAlertView,
                                                &UIAlertViewDelegate::alertViewClickedButtonAtIndex,
                                                &UIAlertViewDelegate::alertViewWillDismissWithButtonIndex,
                                                &UIAlertViewDelegate::alertViewDidDismissWithButtonIndex};

  UIAlertView(const std::string& title, const std::string& message,
              const std::shared_ptr<UIAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
              const std::vector<std::string>& otherButtonTitles);

  // Index of the first button after the cancel button; -1 when none.
  long firstOtherButtonIndex() const { return firstOther_; }
  // Shown for what holds `view` (a screen or a panel): it goes, as
  // cancelled, when `view` leaves the screen, at once if it is gone already.
  void showOverView(const UIViewPtr& view) { presentOver(view); }

 protected:
  void drawCard(CGContext& context, const CGRect& screen) const override;

 private:
  long firstOther_ = -1;
};

}  // namespace uikit
