/*
 * Moves the application between its active, inactive and background states and tells the delegate
 * and the notification observers about each change. Each transition sets the new state first, then
 * calls the delegate, then posts the notification, so both read the new applicationState. The
 * delegate may be null, in which case the life-cycle notifications still go out. Remote and local
 * notifications, device tokens and incoming URLs are passed to the delegate alone.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"

namespace uikit {

UIApplication& UIApplication::sharedApplication() {
  static UIApplication application;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Screens, [] { application.reset(); });
  return application;
}

void UIApplication::post(const char* name) {
  foundation::NotificationCenter::defaultCenter().postNotificationName(name, foundation::Value(),
                                                                        foundation::Value(), this);
}

void UIApplication::start(const DelegateFactory& factory, const foundation::Value& launchOptions) {
  delegate_ = factory ? factory() : nullptr;
  // becomeActive returns early when the state is already Active, so starting again without this
  // line would skip the activation calls.
  state_ = UIApplicationState::Inactive;
  if (delegate_) delegate_->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
  post(UIApplicationDidFinishLaunchingNotification);
  becomeActive();
}

void UIApplication::reset() {
  delegate_.reset();
  keyWindow_.reset();
  state_ = UIApplicationState::Inactive;
  interfaceOrientation_ = UIInterfaceOrientation::Portrait;
  badgeNumber_ = 0;
  idleTimerDisabled_ = false;
  statusBarStyle_ = UIStatusBarStyle::Default;
  statusBarHidden_ = false;
  networkActivityIndicatorVisible_ = false;
  ignoringInteractionEvents_ = 0;
  openableSchemes_ = {std::begin(kDefaultOpenableSchemes), std::end(kDefaultOpenableSchemes)};
  openedURLs_.clear();
  localNotifications_.clear();
  backgroundTasks_.clear();
  // Counted up, not set back to zero: an expiry still waiting on the run loop carries an older
  // number, finds the mismatch and leaves the new tasks alone.
  ++backgroundGeneration_;
}

void UIApplication::resignActive() {
  if (state_ != UIApplicationState::Active) return;
  state_ = UIApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(UIApplicationWillResignActiveNotification);
}

void UIApplication::becomeActive() {
  if (state_ == UIApplicationState::Active) return;
  state_ = UIApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
  if (state_ == UIApplicationState::Background) return;
  // An active app passes through inactive, so the delegate hears of resigning before it hears of
  // the background; an app already inactive gets no second call.
  resignActive();
  state_ = UIApplicationState::Background;
  // Armed before the delegate is called, so that running tasks have their new deadline if it asks
  // for backgroundTimeRemaining. If the delegate begins the first task there, the count is armed
  // again and this expiry lapses.
  armBackgroundTasks();
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(UIApplicationDidEnterBackgroundNotification);
}

// Does not check the state itself: both callers make sure the app is in the background first.
void UIApplication::comeToForeground() {
  state_ = UIApplicationState::Inactive;
  ++backgroundGeneration_;  // the background count stops
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::enterForeground() {
  if (state_ != UIApplicationState::Background) return;
  comeToForeground();
  becomeActive();
}

void UIApplication::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(UIApplicationWillTerminateNotification);
  // Stopping the loop comes last, after the delegate and observers have run, and lets
  // UIApplicationMain return.
  foundation::RunLoop::main().stop();
}

void UIApplication::receiveRemoteNotification(const foundation::Value& userInfo) {
  if (delegate_) delegate_->applicationDidReceiveRemoteNotification(*this, userInfo);
}

void UIApplication::openRemoteNotification(const foundation::Value& userInfo) {
  if (state_ == UIApplicationState::Background) comeToForeground();
  receiveRemoteNotification(userInfo);
  // Needs no check of its own, since becomeActive does nothing for an app that is already active.
  becomeActive();
}

void UIApplication::receiveLocalNotification(const foundation::Value& notification) {
  if (delegate_) delegate_->applicationDidReceiveLocalNotification(*this, notification);
}

void UIApplication::registerDeviceToken(const foundation::Data& token) {
  if (delegate_) delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void UIApplication::failToRegisterForRemoteNotifications(const std::string& error) {
  if (delegate_) delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(*this, error);
}

// Answers false without a delegate, otherwise whatever the delegate answers. Unlike the
// one-argument openURL, the incoming forms do not add to openedURLs.
bool UIApplication::openURL(const std::string& url, const foundation::Value& options) {
  return delegate_ && delegate_->applicationOpenURLOptions(*this, url, options);
}

bool UIApplication::openURL(const std::string& url, const std::string& sourceApplication,
                            const foundation::Value& annotation) {
  return delegate_ && delegate_->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, annotation);
}

int UIApplicationMain(int, char**, const UIApplication::DelegateFactory& factory) {
  // The launch and activation callbacks have all returned before the loop starts to run.
  UIApplication::sharedApplication().start(factory);
  foundation::RunLoop::main().run();
  return 0;
}

}  // namespace uikit
