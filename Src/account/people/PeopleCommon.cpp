/*
 * Small helpers that the people screens call for their top bar, for leaving, for reading a person
 * out of a notification, for opening the user card and for loading pictures. They hold no state of
 * their own; each works on the screen, view or notification passed in.
 */
#include "Src/account/people/PeopleCommon.h"

#include "Src/core/DestinationScreens.h"
#include "Src/ui/YYWebGetImage.h"

namespace travel::people {

TopBar addTopBar(BaseViewController& screen, std::function<void()> goBack) {
  constexpr double kBackButtonWidth = 50;
  constexpr double kTitleFontSize = 17;
  const double width = screen.view()->bounds().size.width;
  // The content covers just the part of the bar below kNavTopContentTop.
  const double height = BaseViewController::kNavTopHeight - BaseViewController::kNavTopContentTop;
  TopBar top;
  top.content = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, height));
  // The title spans the full width, so its text is centred on the screen and not on the space
  // beside the button. The button is added after it and so lies on top, where it gets the taps.
  top.titleLabel = std::make_shared<uikit::UILabel>(top.content->bounds());
  top.titleLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  top.titleLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  top.titleLabel->setTextColor(uikit::UIColor::whiteColor());
  top.backBtn = std::make_shared<uikit::UIButton>(uikit::CGRectMake(0, 0, kBackButtonWidth, height));
  top.backBtn->setTitle("<", uikit::UIControlStateNormal);
  top.backBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  top.backBtn->addTarget(nullptr, [goBack = std::move(goBack)](uikit::UIControl&) { goBack(); },
                         uikit::UIControlEventTouchUpInside);
  top.content->addSubview(top.titleLabel);
  top.content->addSubview(top.backBtn);
  screen.drawNavTopContentView(top.content, true);
  return top;
}

void leaveScreen(BaseViewController& screen) {
  const auto nav = screen.navigationController();
  // Without a navigation controller the first argument is false, so the screen is not popped.
  screen.goBackWithIsPop(nav && nav->topViewController().get() == &screen, true);
}

std::shared_ptr<OtherUserObj> personFromNotice(const foundation::Notification& note) {
  return OtherUserObj::convertToOtherUserObjWithDict(note.object);
}

void showPersonCard(const std::string& uid) {
  // When no card can be had, the call does nothing.
  if (const auto card = travel::destination::personCenterView()) card->showWithPersonUid(uid);
}

void setPicture(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url) {
  if (!imageView) return;
  YYWebGetImage::setImageWithImageView(imageView, url, nullptr, true);
}

}  // namespace travel::people
