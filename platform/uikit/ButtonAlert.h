#pragma once
// What alert views and action sheets share: a title, a row of button
// titles with a cancel index, showing (the alert joins the alerts on
// screen, newest on top) and dismissal with the index of the button that
// ended it. An alert is always shown over a view and belongs to that view's
// screen (none is shown over the whole app): it is shown only while the view
// is on screen (in a window), and dismissed, as cancelled, once the view
// leaves it by any route (its screen closed, replaced, covered by a push or
// a presentation) or its holder closes (dismissAlertsOver).
// Headless, a test answers the alert on top by a button title,
// as a person would tap it. While shown, an alert is drawn over the screen
// whenever a window is drawn (ViewRenderer), the screen dimmed below it.
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIView.h"

namespace uikit {

class ButtonAlert : public UIView {
 public:
  ButtonAlert(const std::string& title, const std::string& message);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  const std::string& message() const { return message_; }
  void setMessage(const std::string& message) { message_ = message; }
  // Appends a button; answers its index.
  long addButtonWithTitle(const std::string& title);
  std::string buttonTitleAtIndex(long index) const;
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long index) { cancelIndex_ = index; }
  bool isVisible() const;

  // A tap on a button: the delegate hears the click, then the dismissal
  // with that button's index, even when what the click does takes the view
  // it was shown over off the screen (a presentation covering it).
  void clickButtonAtIndex(long index);
  void dismissWithClickedButtonIndex(long index, bool animated);

  // The alerts on screen, oldest first.
  static std::vector<std::shared_ptr<ButtonAlert>> visibleAlerts();
  // Taps the button with `title` on the alert on top; false when there is
  // no alert or no such button.
  static bool answer(const std::string& title);
  // Drops every alert on screen without telling anyone (a fresh app).
  static void reset();
  // Dismisses every alert on screen shown over `tree` or a view inside it,
  // with its cancel button's index: its delegate hears no click.
  static void dismissAlertsOver(const UIView& tree);
  // The view it was shown over while on screen; null once dismissed.
  UIViewPtr shownOver() const;

  std::string describedText() const override { return title_; }

  // Draws the alert over a screen of `screen` points, dimming the screen.
  void drawOverScreen(CGContext& context, const CGRect& screen) const;

 protected:
  // Over `view`: the alert belongs to it, and goes at once when `view` is
  // gone or off screen already.
  void presentOver(const UIViewPtr& view);
  virtual void willPresent() {}
  virtual void clicked(long) {}
  virtual void willDismiss(long) {}
  virtual void didDismiss(long) {}
  // The alert's own card(s) over the dimmed screen.
  virtual void drawCard(CGContext& context, const CGRect& screen) const = 0;

  // Pieces of the cards alerts and sheets draw.
  static constexpr double kCardCornerRadius = 13;
  static constexpr double kSeparatorWidth = 0.5;
  // A rounded card, nearly opaque white.
  static void drawCardBackground(CGContext& context, const CGRect& card);
  // A thin grey line across the top of `rect`.
  static void drawSeparator(CGContext& context, const CGRect& rect);
  // `text` centred in `rect`: wrapped when `wrap`, else one line cut with "…".
  static void drawCentredText(CGContext& context, const std::string& text, const CGRect& rect, const UIFontPtr& font,
                              const UIColorPtr& color, bool wrap);
  // The height `text` takes wrapped at `width`.
  static double wrappedHeight(const std::string& text, double width, const UIFontPtr& font);

 private:
  std::string title_;
  std::string message_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  std::weak_ptr<UIView> over_;
  // The button being clicked: the alert goes with it, not as cancelled.
  std::optional<long> clicking_;
};

// An alert whose delegate, held weakly, hears the four moments of the alert
// through its own protocol's methods, named in Self::kDelegateCalls.
template <class Self, class Delegate>
class DelegatedButtonAlert : public ButtonAlert {
 public:
  struct DelegateCalls {
    void (Delegate::*willPresent)(Self&);
    void (Delegate::*clicked)(Self&, long);
    void (Delegate::*willDismiss)(Self&, long);
    void (Delegate::*didDismiss)(Self&, long);
  };

  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<Delegate>& delegate) { delegate_ = delegate; }

 protected:
  DelegatedButtonAlert(const std::string& title, const std::string& message, const std::shared_ptr<Delegate>& delegate)
      : ButtonAlert(title, message), delegate_(delegate) {}

  void willPresent() override { tell(Self::kDelegateCalls.willPresent); }
  void clicked(long index) override { tell(Self::kDelegateCalls.clicked, index); }
  void willDismiss(long index) override { tell(Self::kDelegateCalls.willDismiss, index); }
  void didDismiss(long index) override { tell(Self::kDelegateCalls.didDismiss, index); }

 private:
  template <class Call, class... Index>
  void tell(Call call, Index... index) {
    if (auto d = delegate()) ((*d).*call)(static_cast<Self&>(*this), index...);
  }

  std::weak_ptr<Delegate> delegate_;
};

}  // namespace uikit
