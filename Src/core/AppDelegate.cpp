/*
 * Starts the app and routes what the system hands it. The constructor fills two lists of service
 * steps; launching runs the first list, builds the window and root stack, then schedules the
 * second list. The static accessors all go through the running application's delegate and answer
 * null, or do nothing, when it is of another class or the stack is not built yet. Push callbacks
 * pass straight to PushManager, while both URL callbacks meet in one method that tries the app's
 * own scheme before the social platforms.
 */
#include "Src/core/AppDelegate.h"

#include "Src/core/BaiduStatistics.h"
#include "Src/core/CrashReporter.h"
#include "Src/core/JSPatchManager.h"
#include "Src/core/MHandle.h"
#include "Src/core/MainStoryboard.h"
#include "Src/core/MessagingSession.h"
#include "Src/core/PushManager.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/SocialLogin.h"
#include "Src/core/goToVC.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/OpenTargetReader.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/Common.h"
#include "platform/av/StreamingEnvironment.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The messaging glue's launch hook, when the glue is installed.
void launchMessagingSession(const foundation::Value&) {
  // With no session registered the step does nothing and the launch goes on.
  if (const auto session = SharedInstance<MessagingSession>::get()) session->handleWhenAppLaunch();
}

void runSteps(const std::vector<AppServiceStep>& steps, const foundation::Value& launchOptions) {
  for (const AppServiceStep& step : steps) {
    // Steps run one after another in list order; one with an empty start is skipped, so a step can
    // be switched off without moving the others.
    if (step.start) step.start(launchOptions);
  }
}

}  // namespace

// The lists are filled here, not at launch, so that a start can be replaced between construction
// and applicationDidFinishLaunchingWithOptions. Order within each list is the order of starting,
// so a new step belongs at the place its dependencies need.
AppDelegate::AppDelegate()
    : servicesBeforeViewDraw({{"JSPatchManager", [](const foundation::Value&) { JSPatchManager::startInit(); }},
                              {"UserManager", [](const foundation::Value&) { UserManager::sharedInstance(); }},
                              {"VelqMyObj", launchMessagingSession}}),
      deferredServices({{"MHandle", [](const foundation::Value&) { MHandle::sharedInstance(); }},
                        {"PushManager",
                         [](const foundation::Value& options) { PushManager::sharedInstance()->setUpWithOptions(options); }},
                        {"BaiduStatistics", [](const foundation::Value&) { BaiduStatistics::sharedInstance(); }},
                        {"LiveEnvironment", [](const foundation::Value&) { av::StreamingEnvironment::initEnv(); }},
                        {"CrashReporter", [](const foundation::Value&) { CrashReporter::sharedInstance()->start(); }}}) {
  // Comes before launching, which asks for the home screen by its storyboard name and identifier.
  MainStoryboard::registerScreens();
  UINavigationController_Rotate::install();
}

std::shared_ptr<uikit::UIApplicationDelegate> AppDelegate::create() { return std::make_shared<AppDelegate>(); }

std::shared_ptr<AppDelegate> AppDelegate::current() {
  // The cast gives null when there is no delegate or it is of another class; the accessors below
  // rely on this instead of checking the type themselves.
  return std::dynamic_pointer_cast<AppDelegate>(uikit::UIApplication::sharedApplication().delegate());
}

std::shared_ptr<uikit::UINavigationController> AppDelegate::currentRootNav() {
  const auto delegate = current();
  return delegate ? delegate->rootNav : nullptr;
}

void AppDelegate::holdRootSwipeBack(const uikit::UIViewController& screen, bool held) {
  const auto delegate = current();
  // rootSwipeBack_ is created near the end of the launch, so a hold asked for earlier, for
  // instance while the home screen is being built, has no effect.
  if (delegate && delegate->rootSwipeBack_) delegate->rootSwipeBack_->setHeld(screen, held);
}

uikit::UIViewPtr AppDelegate::currentScreenView() {
  const auto nav = currentRootNav();
  const auto screen = nav ? nav->visibleViewController() : nullptr;
  return screen ? screen->view() : nullptr;
}

uikit::UIViewPtr AppDelegate::currentRootNavView() {
  const auto nav = currentRootNav();
  return nav ? nav->view() : nullptr;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                           const foundation::Value& launchOptions) {
  // The steps run synchronously, so they are finished before the home screen is created; a slow
  // step here delays the first window.
  initBeforeViewDrawWith(application, launchOptions);

  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  window_ = std::make_shared<uikit::UIWindow>(screen);
  homeVC = std::dynamic_pointer_cast<HomeScreen>(
      Common::getVCWithSotryBoardName(MainStoryboard::kName, MainStoryboard::kHomeIdentifier));
  rootNav = std::make_shared<uikit::UINavigationController>(homeVC);
  rootNav->view()->setFrame({{0, 0}, screen.size});
  // UIKit's own delegate for this gesture refuses the swipe while the navigation bar is hidden, as
  // it is below; taking over as delegate keeps the swipe working. shared_from_this() needs this
  // object to be owned by a shared_ptr, as create() arranges.
  rootNav->interactivePopGestureRecognizer()->setDelegate(
      std::static_pointer_cast<uikit::UIGestureRecognizerDelegate>(shared_from_this()));
  rootNav->setNavigationBarHidden(true);
  // Needs the stack's gesture recognizer, so it can only follow the creation of rootNav.
  rootSwipeBack_ = std::make_unique<RootSwipeBack>(rootNav->interactivePopGestureRecognizer());
  window_->setRootViewController(rootNav);
  window_->makeKeyAndVisible();

  // The launch options are captured by value, since the caller's reference need not last until the
  // delay is over. The launch returns true before these services start, so code running in between
  // can't count on them.
  lifeline_.after(this, kDeferredStartDelay, [this, launchOptions] { initStatisticsWithOptions(launchOptions); });
  return true;
}

unsigned long AppDelegate::applicationSupportedInterfaceOrientationsForWindow(uikit::UIApplication&,
                                                                              uikit::UIWindow*) {
  // Allows portrait and both landscape directions for every window; this is the outer limit,
  // within which a view controller can narrow its own orientations.
  return uikit::UIInterfaceOrientationMaskAllButUpsideDown;
}

void AppDelegate::applicationDidReceiveRemoteNotification(uikit::UIApplication&, const foundation::Value& payload) {
  PushManager::sharedInstance()->handleWhenDidReceiveRemoteNotification(payload);
}

void AppDelegate::applicationDidReceiveLocalNotification(uikit::UIApplication&, const foundation::Value& notification) {
  PushManager::sharedInstance()->handleWhenDidReceiveLocalNotification(notification);
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication&,
                                                                              const foundation::Data& deviceToken) {
  PushManager::sharedInstance()->handleWhenDidRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication&,
                                                                              const std::string& error) {
  PushManager::sharedInstance()->handleWhenDidFailToRegisterForRemoteNotificationsWithError(error);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(uikit::UIApplication&, const std::string& url,
                                                                const std::string& sourceApplication,
                                                                const foundation::Value& annotation) {
  // A URL of the app's own scheme stops here even when no target could be read from it, so it is
  // not offered to the social platforms.
  if (handleWhenOpenFromOtherWithURL(url)) return true;
  const auto social = SharedInstance<SocialLogin>::get();
  // Without a registered social login the answer is false, which tells the system that the URL was
  // not handled.
  return social && social->openURL(url, sourceApplication, annotation);
}

bool AppDelegate::applicationOpenURLOptions(uikit::UIApplication& application, const std::string& url,
                                            const foundation::Value& options) {
  // Reduces the options form of the callback to the older one: the source application is looked up
  // in the options and the annotation is passed as null.
  return applicationOpenURLSourceApplicationAnnotation(
      application, url, options[uikit::UIApplicationOpenURLOptionsSourceApplicationKey].stringValue(),
      foundation::Value());
}

bool AppDelegate::handleWhenOpenFromOtherWithURL(const std::string& url) {
  const SchemeURLReading reading = travel::OpenTargetReader::readSchemeURL(url, kURLScheme, goToVC::kWebPageType);
  if (reading.target) {
    // The person's latest route: a push still waiting to route goes nowhere.
    const auto routes = goToVC::sharedInstance();
    routes->takeRouteTicket();
    routes->goToADSomewhereFromOutside(*reading.target);
  }
  // Answers for the scheme, not for the routing: a web page target whose address is neither http
  // nor https opens nothing, yet the URL still counts as the app's own.
  return reading.ours;
}

void AppDelegate::initBeforeViewDrawWith(uikit::UIApplication&, const foundation::Value& launchOptions) {
  runSteps(servicesBeforeViewDraw, launchOptions);
}

void AppDelegate::initStatisticsWithOptions(const foundation::Value& launchOptions) {
  runSteps(deferredServices, launchOptions);
}
