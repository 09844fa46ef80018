#pragma once
// The application: its delegate, key window and state, and the life cycle
// the phone drives (launch, activation, background, foreground,
// termination, opened URLs, notifications and device tokens). Each event
// calls the delegate and posts the platform's notification on the default
// notification center.
//
// UIApplicationMain starts the app with a delegate and serves the main run
// loop; a test starts the same way with start() on the virtual clock and
// drives the loop itself.
//
// Thread safety: main thread only.

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {

class UIApplication;

inline constexpr unsigned long UIBackgroundTaskInvalid = 0;

// Notification names the application posts.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// Key of the source application in the open-URL options.
inline constexpr const char* UIApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";

// A notification the app asks the phone to show at a time: the alert's
// body and action title, the time zone its fire date is read in (empty =
// the phone's current one) and the user info handed back when it opens.
struct UILocalNotification {
  static constexpr const char* kDefaultTimeZone = "";
  double fireDate = 0;  // clock time
  std::string timeZone = kDefaultTimeZone;
  std::string alertBody;
  std::string alertAction;
  foundation::Value userInfo;
};

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class UIStatusBarStyle { Default = 0, LightContent = 1 };
enum class UIStatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

// The application delegate; every method is optional.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  // The delegate's window, if it keeps one.
  virtual std::shared_ptr<UIWindow> window() const { return nullptr; }

  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) { return true; }
  virtual unsigned long applicationSupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) {
    return UIInterfaceOrientationMaskAllButUpsideDown;
  }
  virtual void applicationWillResignActive(UIApplication&) {}
  virtual void applicationDidEnterBackground(UIApplication&) {}
  virtual void applicationWillEnterForeground(UIApplication&) {}
  virtual void applicationDidBecomeActive(UIApplication&) {}
  virtual void applicationWillTerminate(UIApplication&) {}
  virtual void applicationDidReceiveRemoteNotification(UIApplication&, const foundation::Value&) {}
  virtual void applicationDidReceiveLocalNotification(UIApplication&, const foundation::Value&) {}
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const foundation::Data&) {}
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::string&) {}
  virtual bool applicationOpenURLSourceApplicationAnnotation(UIApplication&, const std::string&, const std::string&,
                                                             const foundation::Value&) {
    return false;
  }
  virtual bool applicationOpenURLOptions(UIApplication&, const std::string&, const foundation::Value&) { return false; }
};

class UIApplication {
 public:
  using DelegateFactory = std::function<std::shared_ptr<UIApplicationDelegate>()>;

  static UIApplication& sharedApplication();

  // Creates the delegate and launches: didFinishLaunching, then active.
  void start(const DelegateFactory& factory, const foundation::Value& launchOptions = foundation::Value());
  // Drops delegate, windows and state (a fresh process, for tests).
  void reset();

  const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<UIWindow>& window) { keyWindow_ = window; }
  UIApplicationState applicationState() const { return state_; }

  // Life-cycle events, as the phone delivers them.
  void resignActive();
  void becomeActive();
  void enterBackground();
  void enterForeground();
  void terminate();
  void receiveRemoteNotification(const foundation::Value& userInfo);
  // The user opened a remote notification: an app in the background comes
  // to the foreground and hears it while still inactive, then becomes
  // active; an active app just hears it.
  void openRemoteNotification(const foundation::Value& userInfo);
  void receiveLocalNotification(const foundation::Value& notification);
  void registerDeviceToken(const foundation::Data& token);
  void failToRegisterForRemoteNotifications(const std::string& error);
  // Another app opens a URL: the options form (the source application under
  // UIApplicationOpenURLOptionsSourceApplicationKey) or the older form.
  bool openURL(const std::string& url, const foundation::Value& options);
  bool openURL(const std::string& url, const std::string& sourceApplication, const foundation::Value& annotation);

  // The interface's orientation. When the device turns (UIDevice's
  // setOrientation) the application asks the top controller on screen:
  // when it may autorotate and both it and the delegate support the new
  // orientation, the screen's bounds and the window turn with it and the
  // controller (with its children) hears
  // willAnimateRotationToInterfaceOrientation. Face up or down, or an
  // unknown orientation, turns nothing. A controller standing in an
  // orientation it does not support turns with the device even without
  // autorotation, as on the phone.
  static constexpr double kRotationSeconds = 0.3;
  UIInterfaceOrientation statusBarOrientation() const { return interfaceOrientation_; }
  void deviceDidTurn(UIDeviceOrientation orientation);
  // A screen comes on top (a transition begins or ends): when the top controller does
  // not support the interface's orientation, the interface turns to the
  // device's orientation if it supports that, else to portrait, else to
  // the first it supports, as the phone brings the screen beneath a turned
  // one back.
  void settleInterfaceOrientation();
  // Whether the interface stands in an orientation `screen` (with the
  // delegate) does not support, so that it would turn before the screen
  // could show: a screen is laid out only for an orientation it shows in.
  bool standsTurnedFor(const UIViewController& screen);

  // Touches wait while a screen is changing (a push, pop, presentation or
  // dismissal in flight), as the phone ignores them then; each begin is
  // matched by an end.
  void beginIgnoringInteractionEvents() { ++ignoringInteractionEvents_; }
  void endIgnoringInteractionEvents();
  bool isIgnoringInteractionEvents() const { return ignoringInteractionEvents_ > 0; }

  // The phone's application facilities (UIApplicationFacilities.cpp).
  long applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(long number) { badgeNumber_ = number; }
  // Local notifications the app scheduled, in the order asked; the phone
  // shows each at its fire date.
  void scheduleLocalNotification(const UILocalNotification& notification);
  const std::vector<UILocalNotification>& scheduledLocalNotifications() const { return localNotifications_; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation = UIStatusBarAnimation::None);
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }

  // Outside addresses, opened by another app of the device. A URL can be
  // opened when some app takes its scheme (kDefaultOpenableSchemes until a
  // test sets others; the app's page in the settings always opens); opening
  // records it in openedURLs.
  static constexpr const char* kDefaultOpenableSchemes[] = {"http",   "https", "itms-apps",   "tel",
                                                            "mailto", "sms",   "app-settings"};
  bool canOpenURL(const std::string& url) const;
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  void setOpenableSchemes(std::set<std::string> schemes) { openableSchemes_ = std::move(schemes); }

  // Background tasks: once the app is in the background, each task may run
  // kBackgroundTaskSeconds of clock time; then its expiration handler runs
  // on the main run loop and the task ends. Coming back to the foreground
  // stops the count.
  static constexpr double kBackgroundTaskSeconds = 180;
  unsigned long beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(unsigned long identifier);
  // Seconds left to the background tasks; a very large number in the
  // foreground, as on the phone.
  double backgroundTimeRemaining() const;
  size_t backgroundTaskCount() const { return backgroundTasks_.size(); }

 private:
  struct BackgroundTask {
    std::function<void()> expirationHandler;
  };

  UIApplication() = default;
  void post(const char* name);
  // Background to inactive, without becoming active.
  void comeToForeground();
  // The controller that decides a turn: the top-most presented one, whichever
  // controller on screen presented it (the root, or a screen inside it).
  UIViewControllerPtr topController() const;
  // The orientations `top` and the delegate both support.
  unsigned long supportedOrientations(const UIViewController& top, UIWindow* window);
  // Turns the screen, the window and the views to `wanted` and tells `top`.
  void turnInterface(UIInterfaceOrientation wanted, UIWindow& window, UIViewController& top);
  // Starts the background count of every task (entering the background).
  void armBackgroundTasks();
  void expireBackgroundTasks(unsigned long generation);

  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::weak_ptr<UIWindow> keyWindow_;
  UIApplicationState state_ = UIApplicationState::Inactive;
  UIInterfaceOrientation interfaceOrientation_ = UIInterfaceOrientation::Portrait;
  long badgeNumber_ = 0;
  bool idleTimerDisabled_ = false;
  UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
  bool statusBarHidden_ = false;
  bool networkActivityIndicatorVisible_ = false;
  int ignoringInteractionEvents_ = 0;
  std::set<std::string> openableSchemes_{std::begin(kDefaultOpenableSchemes), std::end(kDefaultOpenableSchemes)};
  std::vector<std::string> openedURLs_;
  std::vector<UILocalNotification> localNotifications_;
  std::map<unsigned long, BackgroundTask> backgroundTasks_;
  unsigned long nextBackgroundTask_ = 1;
  double backgroundDeadline_ = 0;       // clock time the running tasks expire
  unsigned long backgroundGeneration_ = 0;  // counts entries to the background
};

// Starts the app with the delegate and serves the main run loop until it is
// stopped; answers the loop's result (0).
int UIApplicationMain(int argc, char** argv, const UIApplication::DelegateFactory& factory);

}  // namespace uikit
