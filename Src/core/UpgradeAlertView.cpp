/*
 * Builds an alert in one pass: the constructor sets up the dimming layer and the white box with
 * its labels, layoutBox adds the buttons and computes the frames, and showInView wires the taps
 * and puts the finished view into the superview. The frames are computed once, from the
 * superview's bounds at that moment. The one-button form goes through the several-button form.
 */
#include "Src/core/UpgradeAlertView.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<UpgradeAlertView> UpgradeAlertView::showInView(const uikit::UIViewPtr& superview,
                                                               const std::string& title, const std::string& message,
                                                               const std::string& buttonTitle,
                                                               std::function<void()> action) {
  // The vector is spelled out so that the call picks the several-button overload; the index, which
  // can only be 0 here, is dropped.
  return showInView(superview, title, message, std::vector<std::string>{buttonTitle},
                    [action = std::move(action)](size_t) {
                      if (action) action();
                    });
}

std::shared_ptr<UpgradeAlertView> UpgradeAlertView::showInView(const uikit::UIViewPtr& superview,
                                                               const std::string& title, const std::string& message,
                                                               const std::vector<std::string>& buttonTitles,
                                                               std::function<void(size_t index)> action) {
  // An empty button list is refused because layoutBox divides the box width by the number of
  // buttons.
  if (!superview || buttonTitles.empty()) return nullptr;
  auto alert = std::make_shared<UpgradeAlertView>(superview->bounds());
  alert->layoutBox(title, message, buttonTitles);
  // Each button gets its own copy of the action and its own index. The closure holds the alert as
  // a plain pointer, since a shared one would make alert, button and closure keep each other
  // alive.
  for (size_t index = 0; index < alert->buttons_.size(); ++index) {
    // The lifeline keeps the alert, and so the action, alive while the alert
    // leaves the tree.
    alert->buttons_[index]->addTarget(alert.get(),
                                      alert->whileAlive([shown = alert.get(), action, index](uikit::UIControl&) {
                                        shown->removeFromSuperview();
                                        if (action) action(index);
                                      }),
                                      uikit::UIControlEventTouchUpInside);
  }
  superview->addSubview(alert);
  return alert;
}

UpgradeAlertView::UpgradeAlertView(const uikit::CGRect& frame) : uikit::UIView(frame) {
  // The dimming is the alpha of the background colour, not of the view, so the box on top stays
  // opaque.
  setBackgroundColor(uikit::UIColor::colorWithWhite(0, kDimmingAlpha));
  box_->setBackgroundColor(uikit::UIColor::whiteColor());
  box_->layer()->setCornerRadius(kCornerRadius);
  box_->setClipsToBounds(true);
  titleLabel_->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  messageLabel_->setFont(uikit::UIFont::systemFontOfSize(kMessageFontSize));
  messageLabel_->setNumberOfLines(0);
  for (const auto& label : {titleLabel_, messageLabel_}) label->setTextAlignment(uikit::NSTextAlignment::Center);
  box_->addSubview(titleLabel_);
  box_->addSubview(messageLabel_);
  addSubview(box_);
}

void UpgradeAlertView::layoutBox(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttonTitles) {
  const double textWidth = kBoxWidth - 2 * kPadding;
  titleLabel_->setText(title);
  messageLabel_->setText(message);
  for (const std::string& buttonTitle : buttonTitles) {
    auto button = std::make_shared<uikit::UIButton>();
    button->setTitle(buttonTitle, uikit::UIControlStateNormal);
    box_->addSubview(button);
    buttons_.push_back(std::move(button));
  }

  const double titleHeight = titleLabel_->sizeThatFits({textWidth, 0}).height;
  const double messageHeight = message.empty() ? 0 : messageLabel_->sizeThatFits({textWidth, 0}).height;
  titleLabel_->setFrame({{kPadding, kPadding}, {textWidth, titleHeight}});
  messageLabel_->setFrame({{kPadding, kPadding + titleHeight}, {textWidth, messageHeight}});
  const double buttonTop = 2 * kPadding + titleHeight + messageHeight;
  // The buttons share the whole box width without gaps: two buttons are 135 wide each, at x 0 and
  // 135.
  const double buttonWidth = kBoxWidth / static_cast<double>(buttons_.size());
  for (size_t index = 0; index < buttons_.size(); ++index) {
    buttons_[index]->setFrame({{buttonWidth * static_cast<double>(index), buttonTop}, {buttonWidth, kButtonHeight}});
  }

  const double boxHeight = buttonTop + kButtonHeight;
  const uikit::CGRect area = bounds();
  // Centres the box, but never above the top edge: a box 128 high starts at y 269.5 in an area 667
  // high, and at 0 rather than -14 in one 100 high.
  box_->setFrame({{(area.size.width - kBoxWidth) / 2, std::max(0.0, (area.size.height - boxHeight) / 2)},
                  {kBoxWidth, boxHeight}});
}
