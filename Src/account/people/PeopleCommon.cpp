#include "Src/account/people/PeopleCommon.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"

using foundation::Value;

namespace people {

std::shared_ptr<uikit::UINavigationController> rootNav() {
  const auto delegate = std::dynamic_pointer_cast<AppDelegate>(uikit::UIApplication::sharedApplication().delegate());
  return delegate ? delegate->rootNav : nullptr;
}

uikit::UIViewPtr rootNavView() {
  const auto nav = rootNav();
  return nav ? nav->view() : nullptr;
}

TopBar addTopBar(uikit::UIView& screen, std::function<void()> goBack) {
  constexpr double kBackButtonWidth = 50;
  constexpr double kTitleFontSize = 17;
  constexpr double kBarAlpha = 0.06;
  const double width = screen.bounds().size.width;
  TopBar top;
  top.bar = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, kTopBarHeight));
  top.bar->setBackgroundColor(uikit::UIColor::colorWithWhite(0, kBarAlpha));
  top.content = std::make_shared<uikit::UIView>(
      uikit::CGRectMake(0, kStatusBarHeight, width, kTopBarHeight - kStatusBarHeight));
  top.titleLabel = std::make_shared<uikit::UILabel>(top.content->bounds());
  top.titleLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  top.titleLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  top.backBtn = std::make_shared<uikit::UIButton>(
      uikit::CGRectMake(0, 0, kBackButtonWidth, kTopBarHeight - kStatusBarHeight));
  top.backBtn->setTitle("<", uikit::UIControlStateNormal);
  top.backBtn->setTitleColor(uikit::UIColor::colorWithWhite(0.2, 1), uikit::UIControlStateNormal);
  top.backBtn->addTarget(nullptr, [goBack = std::move(goBack)](uikit::UIControl&) { goBack(); },
                         uikit::UIControlEventTouchUpInside);
  top.content->addSubview(top.titleLabel);
  top.content->addSubview(top.backBtn);
  top.bar->addSubview(top.content);
  screen.addSubview(top.bar);
  return top;
}

void leaveScreen(uikit::UIViewController& screen) {
  PopManager::sharedInstance().hideWaitView();
  const auto nav = screen.navigationController();
  if (nav && nav->topViewController().get() == &screen) nav->popViewControllerAnimated(true);
}

Value personNoticeObject(const OtherUserObj& person) {
  Value dict = Value::makeDictionary();
  dict.setObject(person.uid, "id");
  dict.setObject(person.username, "username");
  dict.setObject(person.head_pic, "head_pic");
  dict.setObject(person.superscript, "superscript");
  dict.setObject(person.signature, "signature");
  dict.setObject(person.fans_num, "fans_num");
  dict.setObject(person.focus_num, "focus_num");
  dict.setObject(person.contributionKM, "contribution");
  dict.setObject(person.is_focus ? 1 : 0, "is_focus");
  dict.setObject(person.is_black ? 1 : 0, "is_black");
  dict.setObject(person.is_live ? 1 : 0, "is_live");
  return dict;
}

std::shared_ptr<OtherUserObj> personFromNotice(const foundation::Notification& note) {
  return OtherUserObj::convertToOtherUserObjWithDict(note.object);
}

void showPersonCard(const std::string& uid) {
  if (const auto card = destination::personCenterView()) card->showWithPersonUid(uid);
}

void setPicture(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url) {
  if (!imageView) return;
  imageView->setImage(url.empty() || url.starts_with("http") ? nullptr : uikit::UIImage::imageWithContentsOfFile(url));
}

}  // namespace people
