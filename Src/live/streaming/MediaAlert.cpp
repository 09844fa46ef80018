/*
 * Shows an alert with two buttons over the screen that a given view lies in. present() finds that
 * screen, lays out title, buttons and centred box by hand and adds the alert as a subview, which
 * keeps it alive from then on. A tap takes the alert away first and then gives the caller's
 * function the index of the button: 0 for cancel, 1 for the other.
 */
#include "Src/live/streaming/MediaAlert.h"

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

// The view of the innermost screen (view controller) `view` lies in.
uikit::UIViewPtr screenViewOf(uikit::UIViewPtr view) {
  for (; view; view = view->superview()) {
    // A view controller's root view has the controller as its next responder, so the first hit on
    // the way up is the innermost screen.
    if (dynamic_cast<uikit::UIViewController*>(view->nextResponder())) return view;
  }
  return nullptr;
}

}  // namespace

void MediaAlertView::present(const uikit::UIViewPtr& over, const std::string& title, const std::string& cancelTitle,
                             const std::string& otherTitle, std::function<void(int index)> tapped) {
  const auto screen = screenViewOf(over);
  // Nothing is shown in this case, and `tapped` is never called.
  if (!screen || !screen->window()) return;
  auto alert = std::make_shared<MediaAlertView>(screen->bounds());
  alert->titleLabel_->setText(title);
  const double textWidth = kBoxWidth - 2 * kPadding;
  const double titleHeight = alert->titleLabel_->sizeThatFits({textWidth, 0}).height;
  alert->titleLabel_->setFrame({{kPadding, kPadding}, {textWidth, titleHeight}});
  const double buttonTop = 2 * kPadding + titleHeight;
  // Both buttons' handlers need the one function, so they share it.
  auto shared = std::make_shared<std::function<void(int)>>(std::move(tapped));
  for (int index = 0; index < 2; ++index) {
    auto& button = alert->buttons_[index];
    button->setTitle(index == 0 ? cancelTitle : otherTitle, uikit::UIControlStateNormal);
    button->setFrame({{index * kBoxWidth / 2, buttonTop}, {kBoxWidth / 2, kButtonHeight}});
    // The handler holds a plain pointer: a shared one would make the alert own itself through its
    // button.
    button->addTarget(alert.get(), alert->whileAlive([shown = alert.get(), shared, index](uikit::UIControl&) {
      shown->removeFromSuperview();
      if (*shared) (*shared)(index);
    }),
                      uikit::UIControlEventTouchUpInside);
  }
  const double boxHeight = buttonTop + kButtonHeight;
  const uikit::CGRect area = alert->bounds();
  alert->box_->setFrame({{(area.size.width - kBoxWidth) / 2, (area.size.height - boxHeight) / 2}, {kBoxWidth, boxHeight}});
  screen->addSubview(alert);
}

MediaAlertView::MediaAlertView(const uikit::CGRect& frame) : uikit::UIView(frame) {
  setBackgroundColor(uikit::UIColor::colorWithWhite(0, kDimmingAlpha));
  box_->setBackgroundColor(uikit::UIColor::whiteColor());
  titleLabel_->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  // No line limit, so a long title wraps and present() measures its full height.
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setTextAlignment(uikit::NSTextAlignment::Center);
  box_->addSubview(titleLabel_);
  for (const auto& button : buttons_) box_->addSubview(button);
  addSubview(box_);
}
