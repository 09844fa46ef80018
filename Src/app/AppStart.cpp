#include "Src/app/AppStart.h"

#include "Src/account/ads/ADManager.h"
#include "Src/app/EnvironmentNotice.h"
#include "Src/app/HomeViewController.h"
#include "Src/app/IndexVC.h"
#include "Src/account/login/BindWeChatVC.h"
#include "Src/account/login/LoginCoverVC.h"
#include "Src/account/me/MeVC.h"
#include "Src/account/me/UserInfoEditVC.h"
#include "Src/account/me/UserNickNameEditVC.h"
#include "Src/account/money/InAppPurchase.h"
#include "Src/account/money/KMToMoneyVC.h"
#include "Src/account/money/MyAccountVC.h"
#include "Src/account/settings/FeedbackViewController.h"
#include "Src/account/people/PeopleScreens.h"
#include "Src/account/settings/SettingVC.h"
#include "Src/account/social/SocialManager.h"
#include "Src/account/webpage/ActivityViewController.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MainStoryboard.h"
#include "Src/live/lists/ListScreens.h"
#include "Src/live/screens/ViewerScreens.h"
#include "Src/live/screens/HostScreens.h"
#include "Src/live/session/BadWordsManager.h"
#include "Src/live/session/VelqMyObj.h"
#include "platform/uikit/UIStoryboard.h"

namespace {

constexpr const char* kMessagingStep = "VelqMyObj";
constexpr const char* kLaunchAdvertStep = "ADManager";
constexpr const char* kStoreStep = "InAppPurchase";
constexpr const char* kEnvironmentNoticeStep = "EnvironmentNotice";

// Creating the glue starts the engine with the app key and installs it as
// the app core's MessagingSession; its launch hook logs the restored
// account in.
void startMessagingSession(const foundation::Value&) { VelqMyObj::sharedInstance()->handleWhenAppLaunch(); }

// Shows the launch advert kept from an earlier run, if its frequency allows,
// and fetches the launch place's advert for the next start.
void showLaunchAdvert(const foundation::Value&) {
  const std::shared_ptr<ADManager> adverts = ADManager::sharedInstance();
  adverts->displayLaunchAD();
  adverts->getADWithPlaceId(ADManager::kLaunchPlaceId, true, nullptr);
}

// The store's observer from launch on, after the restored login: purchases
// left unfinished by an earlier run are credited to that account.
void startStoreObserver(const foundation::Value&) { InAppPurchase::sharedInstance(); }

}  // namespace

void AppStart::registerScreens() {
  uikit::UIStoryboard::registerViewController(MainStoryboard::kName, MainStoryboard::kHomeIdentifier,
                                              [] { return std::make_shared<HomeViewController>(); });
  travel::destination::registerDestination(travel::destination::kIndexVC, [] { return std::make_shared<IndexVC>(); });
  travel::lists::registerScreens();
  LoginCoverVC::registerInterfaceFile();
  BindWeChatVC::registerInterfaceFile();
  travel::people::registerScreens();
  travel::viewer::registerScreens();
  travel::hostscreens::registerScreens();
  MeVC::registerInterfaceFile();
  UserInfoEditVC::registerInterfaceFile();
  UserNickNameEditVC::registerInterfaceFile();
  MyAccountVC::registerInterfaceFile();
  KMToMoneyVC::registerInterfaceFile();
  SettingVC::registerInterfaceFile();
  FeedbackViewController::registerInterfaceFile();
  ActivityViewController::registerInterfaceFile();
}

std::shared_ptr<AppDelegate> AppStart::createAppDelegate() {
  auto delegate = std::static_pointer_cast<AppDelegate>(AppDelegate::create());
  registerScreens();
  BadWordsManager::sharedInstance();
  SocialManager::sharedInstance();
  for (AppServiceStep& step : delegate->servicesBeforeViewDraw) {
    if (step.name == kMessagingStep) step.start = startMessagingSession;
  }
  delegate->deferredServices.push_back({kLaunchAdvertStep, showLaunchAdvert});
  delegate->deferredServices.push_back({kEnvironmentNoticeStep, [](const foundation::Value&) {
                                          EnvironmentNotice::start();
                                        }});
  delegate->servicesBeforeViewDraw.push_back({kStoreStep, startStoreObserver});
  return delegate;
}

std::shared_ptr<uikit::UIApplicationDelegate> AppStart::createDelegate() { return createAppDelegate(); }
