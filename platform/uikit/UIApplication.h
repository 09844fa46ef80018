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
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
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

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };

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
  void receiveLocalNotification(const foundation::Value& notification);
  void registerDeviceToken(const foundation::Data& token);
  void failToRegisterForRemoteNotifications(const std::string& error);
  // Another app opens a URL: the options form (the source application under
  // UIApplicationOpenURLOptionsSourceApplicationKey) or the older form.
  bool openURL(const std::string& url, const foundation::Value& options);
  bool openURL(const std::string& url, const std::string& sourceApplication, const foundation::Value& annotation);

 private:
  UIApplication() = default;
  void post(const char* name);

  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::weak_ptr<UIWindow> keyWindow_;
  UIApplicationState state_ = UIApplicationState::Inactive;
};

// Starts the app with the delegate and serves the main run loop until it is
// stopped; answers the loop's result (0).
int UIApplicationMain(int argc, char** argv, const UIApplication::DelegateFactory& factory);

}  // namespace uikit
