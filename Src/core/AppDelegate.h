#pragma once
// The application delegate: builds the one window with the root navigation
// stack (bar hidden, back swipe kept) holding the storyboard's home screen,
// and starts the app's services in their fixed order around it — the ones
// the first screen needs before the window, the rest 0.3 s after it is on
// screen. It keeps the few process-wide objects other parts reach through
// it. The life-cycle callbacks do nothing: the services that care observe
// the platform's notifications.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/HomeScreen.h"
#include "Src/core/RootSwipeBack.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"

// One service started at launch, named for the order it keeps. The app's
// top layer may replace a start (the messaging glue lives above the core).
struct AppServiceStep {
  std::string name;
  std::function<void(const foundation::Value& launchOptions)> start;
};

class AppDelegate : public uikit::UIApplicationDelegate,
                    public uikit::UIGestureRecognizerDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr const char* kURLScheme = "zavevozazerizezer://?";
  // Delay between the window going on screen and the deferred services.
  static constexpr double kDeferredStartDelay = 0.3;

  AppDelegate();
  // The factory main hands to the application loop.
  static std::shared_ptr<uikit::UIApplicationDelegate> create();
  // The running application's delegate when it is this app's; null
  // otherwise (screens run without the app).
  static std::shared_ptr<AppDelegate> current();
  // That delegate's root navigation stack and its view, or null.
  static std::shared_ptr<uikit::UINavigationController> currentRootNav();
  static uikit::UIViewPtr currentRootNavView();
  // The view of the screen a person sees now: the root stack's top screen,
  // or what it presents; null without the app's stack. What the app puts up
  // about a person's ask to another app (a platform's log-in or share, a
  // picker) belongs to it and goes with it.
  static uikit::UIViewPtr currentScreenView();
  // `screen` holds that stack's back swipe off while it shows (held), or
  // lets it go (see RootSwipeBack); nothing without the app's stack.
  static void holdRootSwipeBack(const uikit::UIViewController& screen, bool held);

  std::shared_ptr<uikit::UIWindow> window() const override { return window_; }
  bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                const foundation::Value& launchOptions) override;
  unsigned long applicationSupportedInterfaceOrientationsForWindow(uikit::UIApplication&, uikit::UIWindow*) override;
  // Push callbacks go to the push router.
  void applicationDidReceiveRemoteNotification(uikit::UIApplication&, const foundation::Value& payload) override;
  void applicationDidReceiveLocalNotification(uikit::UIApplication&, const foundation::Value& notification) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication&,
                                                                   const foundation::Data& deviceToken) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication&,
                                                                   const std::string& error) override;
  // A URL another app opened the app with: the app's own scheme first, else
  // the social platforms' answers go to the platform registry by their
  // source application.
  bool applicationOpenURLSourceApplicationAnnotation(uikit::UIApplication&, const std::string& url,
                                                     const std::string& sourceApplication,
                                                     const foundation::Value& annotation) override;
  bool applicationOpenURLOptions(uikit::UIApplication&, const std::string& url,
                                 const foundation::Value& options) override;
  // A URL of the app's scheme ("zavevozazerizezer://?" then type "=" id,
  // the scheme in any case) opens its navigation target; answers whether
  // the URL was of the scheme. The target keeps its case and everything
  // after the first "="; a web page target must be an http or https
  // address.
  bool handleWhenOpenFromOtherWithURL(const std::string& url);

  // The services the first screen needs, in order (hot-patch handling,
  // login session, messaging glue).
  void initBeforeViewDrawWith(uikit::UIApplication& application, const foundation::Value& launchOptions);
  // The deferred services, in order (app-wide helper, push, statistics,
  // live-video environment, crash reporter).
  void initStatisticsWithOptions(const foundation::Value& launchOptions);

  std::shared_ptr<uikit::UINavigationController> rootNav;
  std::shared_ptr<HomeScreen> homeVC;
  unsigned long userBackgrondTaskIdentifer = uikit::UIBackgroundTaskInvalid;
  std::vector<uikit::UIViewControllerPtr> homeTabBarControllersArray;

  std::vector<AppServiceStep> servicesBeforeViewDraw;
  std::vector<AppServiceStep> deferredServices;

 private:
  std::shared_ptr<uikit::UIWindow> window_;
  std::unique_ptr<RootSwipeBack> rootSwipeBack_;
  foundation::Lifeline lifeline_;  // the deferred start
};
