/*
 * Builds a centred title and a back button and hands them to the base screen as its bar content.
 * The returned struct shares ownership of the views, so a caller can keep just the part it needs.
 */
#include "Src/account/navigation/ScreenTopBar.h"

ScreenTopBar ScreenTopBar::draw(BaseViewController& screen, const std::string& title, std::function<void()> goBack) {
  const double width = screen.view()->bounds().size.width;
  const double height = BaseViewController::kNavTopHeight - BaseViewController::kNavTopContentTop;
  ScreenTopBar bar;
  bar.navTopContentView = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, height));
  // A button's width stays free on both sides, so the title is centred on the screen: at a width
  // of 320 it spans 50 to 270.
  bar.titleLabel = std::make_shared<uikit::UILabel>(uikit::CGRectMake(kBackButtonWidth, 0, width - 2 * kBackButtonWidth, height));
  bar.titleLabel->setText(title);
  bar.titleLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  bar.titleLabel->setTextColor(uikit::UIColor::whiteColor());
  bar.titleLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  bar.backBtn = std::make_shared<uikit::UIButton>(uikit::CGRectMake(0, 0, kBackButtonWidth, height));
  bar.backBtn->setTitle("<", uikit::UIControlStateNormal);
  bar.backBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  // The button keeps goBack for as long as it lives, so a callback that uses the screen should not
  // own it. An empty function makes the tap do nothing.
  bar.backBtn->addTarget(nullptr, [goBack = std::move(goBack)](uikit::UIControl&) { if (goBack) goBack(); },
                         uikit::UIControlEventTouchUpInside);
  bar.navTopContentView->addSubview(bar.titleLabel);
  bar.navTopContentView->addSubview(bar.backBtn);
  screen.drawNavTopContentView(bar.navTopContentView, true);
  return bar;
}
