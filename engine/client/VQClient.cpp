/*
 * Joins the app's calls to one messaging engine. A client is inert until initializeSDKWithOptions
 * builds the engine, after which login, logout, the managers and the push parts all work through
 * chatClient_. Control also comes back the other way: connection events arrive through
 * connectListener_, where the client registers itself as a delegate and starts or stops its ping
 * timer, and reachability changes are passed on as network types. stateLock_ covers the user name
 * and the lazily made managers, pingTimerLock_ the timer. Work put on other queues holds the
 * client weakly and locks it only while running.
 */
#include "engine/client/VQClient.h"

#include <sys/utsname.h>

#include <mutex>
#include <utility>

#include "engine/client/VQChatManager.h"
#include "engine/client/VQChatroomManager.h"
#include "engine/client/VQClientTunables.h"
#include "engine/client/VQStringUtil.h"
#include "engine/core/VQChatClient.h"
#include "platform/foundation/SingleInstances.h"

namespace vqsdk {

namespace {

// The operating system's release text, reported to the engine.
std::string systemVersion() {
  utsname name{};
  return uname(&name) == 0 ? std::string(name.release) : std::string();
}

// The slot behind sharedClient(); mutex guards every read and write of client.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<VQClient> client;
};

// Lives for the whole process: the registry's reset may run at any time.
Shared& shared() {
  static auto* instance = new Shared();
  // The reset drops the client, and with it its engine: the next caller
  // makes a new one, as a new process does.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Engine, [] {
    // Declared before the lock guard so that it is destroyed after it: the client's destructor,
    // which stops timers and tears down the engine, then runs with the mutex already released.
    std::shared_ptr<VQClient> dropped;
    std::lock_guard held(instance->mutex);
    dropped = std::move(instance->client);
  });
  return *instance;
}

}  // namespace

// The check and the creation happen under one lock, so threads racing on the first call all get
// the same client. make_shared matters too: the weak_from_this() and shared_from_this() calls
// below need a shared owner.
std::shared_ptr<VQClient> VQClient::sharedClient() {
  Shared& slot = shared();
  std::lock_guard lock(slot.mutex);
  if (!slot.client) slot.client = std::make_shared<VQClient>();
  return slot.client;
}

VQClient::VQClient(std::shared_ptr<net::ReachabilitySource> reachabilitySource)
    : connectListener_(std::make_unique<VQConnectionListener>()),
      reachability_(VQReachability::reachabilityForInternetConnection(std::move(reachabilitySource))) {
  // The observer holds the client weakly through the token's owner check
  // below; it is removed in the destructor.
  const VQReachability* sender = reachability_.get();
  // Passing sender ties the observer to this client's own reachability object, which matters when
  // several clients exist in one process.
  reachabilityObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      VQClientNames::kReachabilityChangedNotification, sender, nullptr,
      [this](const foundation::Notification&) { reachabilityChanged(); });
}

// Teardown goes from the event sources inwards. Reachability and the ping timer stop first, then
// the listeners leave the engine while both sides still exist. The managers were built on the raw
// chatClient_ pointer, so the client lets them go before the engine. A client that was never
// started has no engine and skips the unregistering.
VQClient::~VQClient() {
  reachability_->stopNotifier();
  foundation::NotificationCenter::defaultCenter().removeObserver(reachabilityObserver_);
  stopPingTimer();
  if (chatClient_) {
    chatClient_->removeConnectionListener(connectListener_->engineListener());
    if (chatManager_) chatManager_->removeChatListener();
    if (roomManager_) roomManager_->removeChatroomListener();
  }
  chatManager_.reset();
  roomManager_.reset();
  releaseSocialManagers();
  connectListener_.reset();
  chatClient_.reset();
}

std::string VQClient::version() { return VQClientNames::kSdkVersion; }

// Anything that is neither NotReachable nor ReachableViaWiFi gives 3, so an unfamiliar status
// counts as a usable network rather than as none.
int VQClient::translateNetworkType(int status) {
  if (status == VQReachability::NotReachable) return 0;
  return status == VQReachability::ReachableViaWiFi ? 2 : 3;
}

// The key is checked before the already-started test, so a bad key gives an error even when an
// engine is running, while a good key then gives null and its options are ignored. The steps after
// the engine's creation depend on their order, with the automatic login last because it uses all
// the others.
VQErrorPtr VQClient::initializeSDKWithOptions(const std::shared_ptr<VQOptions>& options) {
  if (!options || !VQStringUtil::isAppkey(options->appkey())) {
    return VQError::errorWithDescription(VQErrorText::kInvalidAppkey, velquo::VQError::INVALID_APP_KEY);
  }
  // The engine is started once; a second start would leave two engines
  // sharing one work folder.
  if (chatClient_) return nullptr;
  // Set before makePushParts() and autoLogin(), which both read options_.
  options_ = options;
  auto configs = std::make_shared<velquo::VQChatConfigs>("", options->workPath(), options->appkey(), 0);
  configs->enableConsoleLog = options->enableConsoleLog();
  configs->usingHttps = options->usingHttps();
  configs->isSandboxMode = options->isSandboxMode();
  configs->isDeleteMessagesWhenExitGroup = options->isDeleteMessagesWhenExitGroup();
  configs->isDeleteMessagesWhenExitChatRoom = options->isDeleteMessagesWhenExitChatRoom();
  configs->isChatroomOwnerLeaveAllowed = options->isChatroomOwnerLeaveAllowed();
  configs->isAutoAcceptGroupInvitation = options->isAutoAcceptGroupInvitation();
  configs->isAutoAcceptFriendInvitation = options->isAutoAcceptFriendInvitation();
  configs->enableDeliveryAck = options->enableDeliveryAck();
  configs->sdkVersion = VQClientNames::kSdkVersion;
  configs->setLogLevel(options->logLevel());
  configs->sortMessageByServerTime = options->sortMessageByServerTime();
  configs->engineCommandSender = options->engineCommandSender();
  // Port and servers from the options are used only when DNS configuration is off; otherwise the
  // values set there have no effect here.
  if (!options->enableDnsConfig()) {
    configs->privateConfigs->enableDnsConfig = false;
    configs->privateConfigs->chatPort = options->chatPort();
    configs->privateConfigs->chatServer = options->chatServer();
    configs->privateConfigs->restServer = options->restServer();
  }
  configs->osType = 0;
  configs->osVersion = systemVersion();
  chatConfigs_ = configs;
  chatClient_ = velquo::VQChatClient::create(configs);
  // Registered before the automatic login can begin, so that its connection events find a
  // listener.
  chatClient_->addConnectionListener(connectListener_->engineListener());
  // Has to come before autoLogin(): a successful login goes on to bindDeviceTokenAfterLogin(),
  // which uses deviceTokens_ without a null check.
  makePushParts();
  options->setClientConfigs(chatClient_->getChatConfigs());
  // shared_from_this() throws std::bad_weak_ptr when no shared_ptr owns the client. The delegate
  // list holds it weakly, so registering itself does not keep the client alive.
  connectListener_->addDelegate(shared_from_this(), nullptr);
  reachability_->startNotifier();
  // Gives the engine the present status at once instead of leaving it without one until the first
  // change is notified.
  chatClient_->onNetworkChanged(translateNetworkType(reachability_->currentReachabilityStatus()));
  autoLogin();
  return nullptr;
}

// Works on the caller's copies and trims them in place, so the engine gets the trimmed text: " ann
// " is sent as "ann", and a name of blanks only becomes empty and is refused. The first failing
// check decides the error, and the network is looked at last, so bad input is reported even when
// offline.
VQErrorPtr VQClient::checkCredentials(std::string& username, std::string& password) const {
  if (!chatClient_) return VQError::errorWithDescription(VQErrorText::kNotInitialized, velquo::VQError::GENERAL_ERROR);
  username = VQStringUtil::trimWhiteSpace(username);
  if (username.empty()) {
    return VQError::errorWithDescription(VQErrorText::kInvalidUserName, velquo::VQError::INVALID_USER_NAME);
  }
  password = VQStringUtil::trimWhiteSpace(password);
  if (password.empty()) {
    return VQError::errorWithDescription(VQErrorText::kInvalidPassword, velquo::VQError::INVALID_PASSWORD);
  }
  if (reachability_->currentReachabilityStatus() == VQReachability::NotReachable) {
    return VQError::errorWithDescription(VQErrorText::kNetworkUnavailable, velquo::VQError::NETWORK_NOT_AVAILABLE);
  }
  return nullptr;
}

// Only creates the account: the current user, the stored credentials and the login state stay as
// they were.
VQErrorPtr VQClient::registerWithUsername(const std::string& username, const std::string& password) {
  std::string name = username;
  std::string secret = password;
  if (auto error = checkCredentials(name, secret)) return error;
  return VQError::errorWithCoreError(chatClient_->createAccount(name, secret));
}

// Blocks until the engine answers. A refused login returns before anything is recorded, so the
// current user name and the stored credentials keep their earlier values.
VQErrorPtr VQClient::loginWithUsername(const std::string& username, const std::string& password) {
  std::string name = username;
  std::string secret = password;
  if (auto error = checkCredentials(name, secret)) return error;
  chatClient_->onNetworkChanged(translateNetworkType(reachability_->currentReachabilityStatus()));
  auto error = VQError::errorWithCoreError(chatClient_->login(name, secret));
  if (error) return error;
  setCurrentUsername(name);
  // cleanClientInfo() stops the notifier at logout, so a later login has to start it again. The
  // status is then sent once more, since it may have changed while the login call was blocking.
  reachability_->startNotifier();
  chatClient_->onNetworkChanged(translateNetworkType(reachability_->currentReachabilityStatus()));
  storeCredentials(name, secret);
  // Comes after setCurrentUsername(), because the token binder asks the client for the user name
  // through currentUsername().
  bindDeviceTokenAfterLogin();
  return nullptr;
}

void VQClient::storeCredentials(const std::string& username, const std::string& password) {
  // The defaults file is private to the user (mode 0600); the password is
  // never logged.
  const auto defaults = options_->userDefaults();
  defaults->setObject(username, VQClientNames::kUsernameKey);
  defaults->setObject(password, VQClientNames::kPasswordKey);
}

// Runs at the end of the start. With the option off it does nothing; with a stored name or
// password missing it reports the failure before initializeSDKWithOptions returns. The listener
// exists from construction on, so a delegate that wants this outcome can and should be added
// before the start.
void VQClient::autoLogin() {
  const auto defaults = options_->userDefaults();
  const std::string name = defaults->stringForKey(VQClientNames::kUsernameKey);
  const std::string password = defaults->stringForKey(VQClientNames::kPasswordKey);
  if (!options_->isAutoLogin()) return;
  if (name.empty() || password.empty()) {
    setCurrentUsername("");
    options_->setIsAutoLogin(false);
    const auto error =
        VQError::errorWithDescription(VQErrorText::kInvalidStoredLogin, velquo::VQError::USER_ILLEGAL_ARGUMENT);
    connectListener_->delegates().invoke([error](VQClientDelegate& delegate) { delegate.didAutoLoginWithError(error); });
    return;
  }
  // Set before the engine has answered, so currentUsername() already names the user while the
  // login is under way; a failure clears it again.
  setCurrentUsername(name);
  std::weak_ptr<VQClient> weak = weak_from_this();
  // The engine's login blocks, so it is kept off the thread that starts the SDK. The locked
  // pointer keeps the client, and with it the engine, alive until the delegates have been told.
  foundation::DispatchQueue::global()->async([weak, name, password] {
    const auto self = weak.lock();
    if (!self) return;
    const auto error = VQError::errorWithCoreError(self->chatClient_->autoLogin(name, password));
    if (error) {
      self->setCurrentUsername("");
      self->options_->setIsAutoLogin(false);
    } else {
      self->bindDeviceTokenAfterLogin();
    }
    // Comes after the state is updated, so a delegate that asks for currentUsername() finds the
    // result of this login.
    self->connectListener_->delegates().invoke(
        [error](VQClientDelegate& delegate) { delegate.didAutoLoginWithError(error); });
  });
}

// A failed unbind returns before anything is cleaned, so the user stays logged in and the caller
// can try again or pass false to leave without unbinding.
VQErrorPtr VQClient::logout(bool unbindDeviceToken) {
  if (!chatClient_) return VQError::errorWithDescription(VQErrorText::kNotInitialized, velquo::VQError::GENERAL_ERROR);
  if (unbindDeviceToken) {
    if (auto error = this->unbindDeviceToken()) return error;
  }
  cleanClientInfo();
  chatClient_->logout();
  return nullptr;
}

// Shared by logout() and the two events in which the server ends the login. It resets only the
// client's side; logging the engine out is left to logout(). The next login restarts the notifier,
// and the next kConnected event the ping timer.
void VQClient::cleanClientInfo() {
  setCurrentUsername("");
  if (options_) options_->setIsAutoLogin(false);
  cleanPushParts();
  stopPingTimer();
  reachability_->stopNotifier();
}

std::optional<std::string> VQClient::getUserToken(bool force) {
  if (!chatClient_) return std::nullopt;
  std::string token;
  const auto error = chatClient_->getUserToken(token, force);
  // Success comes in two forms, a null error or an error object carrying NO_ERROR, so both the
  // pointer and the code are tested.
  if (error && error->code != velquo::VQError::NO_ERROR) return std::nullopt;
  return token;
}

// Calls at most one of the blocks, and an empty block is skipped. The locked pointer holds the
// client until the block returns; if it is the last owner by then, the client is destroyed on the
// global queue.
void VQClient::runAsync(std::function<VQErrorPtr(VQClient&)> operation, SuccessBlock success, FailureBlock failure) {
  std::weak_ptr<VQClient> weak = weak_from_this();
  foundation::DispatchQueue::global()->async([weak, operation = std::move(operation), success = std::move(success),
                                              failure = std::move(failure)] {
    const auto self = weak.lock();
    if (!self) return;
    if (auto error = operation(*self)) {
      if (failure) failure(error);
    } else if (success) {
      success();
    }
  });
}

void VQClient::asyncRegisterWithUsername(const std::string& username, const std::string& password,
                                         SuccessBlock success, FailureBlock failure) {
  // The strings are captured by value, since the caller's references may be gone when the task
  // runs.
  runAsync([username, password](VQClient& client) { return client.registerWithUsername(username, password); },
           std::move(success), std::move(failure));
}

void VQClient::asyncLoginWithUsername(const std::string& username, const std::string& password, SuccessBlock success,
                                      FailureBlock failure) {
  runAsync([username, password](VQClient& client) { return client.loginWithUsername(username, password); },
           std::move(success), std::move(failure));
}

void VQClient::asyncLogout(bool unbindDeviceToken, SuccessBlock success, FailureBlock failure) {
  runAsync([unbindDeviceToken](VQClient& client) { return client.logout(unbindDeviceToken); }, std::move(success),
           std::move(failure));
}

void VQClient::addDelegate(const std::shared_ptr<VQClientDelegate>& delegate,
                           std::shared_ptr<foundation::DispatchQueue> queue) {
  connectListener_->addDelegate(delegate, std::move(queue));
}

void VQClient::removeDelegate(const VQClientDelegate* delegate) { connectListener_->removeDelegate(delegate); }

std::string VQClient::currentUsername() const {
  std::lock_guard lock(stateLock_);
  return currentUsername_;
}

void VQClient::setCurrentUsername(const std::string& name) {
  std::lock_guard lock(stateLock_);
  currentUsername_ = name;
}

std::shared_ptr<VQOptions> VQClient::options() const { return options_; }

// Made on first use under stateLock_, so concurrent callers share one manager. The mutex is not
// recursive: nothing run while it is held may call currentUsername() or another member that takes
// it.
std::shared_ptr<VQChatManager> VQClient::chatManager() {
  if (!chatClient_) return nullptr;
  std::lock_guard lock(stateLock_);
  if (!chatManager_) {
    chatManager_ = std::make_shared<VQChatManager>(chatClient_.get(), reachability_);
    // A weak reference, because the client owns the manager and a strong one back would keep both
    // alive for good.
    chatManager_->setSdkClient(weak_from_this());
  }
  return chatManager_;
}

std::shared_ptr<VQChatroomManager> VQClient::roomManager() {
  if (!chatClient_) return nullptr;
  std::lock_guard lock(stateLock_);
  if (!roomManager_) roomManager_ = std::make_shared<VQChatroomManager>(chatClient_.get(), reachability_);
  return roomManager_;
}

// Needs the option and both stored credentials, the same conditions under which autoLogin() tries
// a login.
bool VQClient::isAutoLogin() const {
  if (!options_ || !options_->isAutoLogin()) return false;
  const auto defaults = options_->userDefaults();
  return !defaults->stringForKey(VQClientNames::kUsernameKey).empty() &&
         !defaults->stringForKey(VQClientNames::kPasswordKey).empty();
}

bool VQClient::isLoggedIn() const { return chatClient_ && chatClient_->isLoggedIn(); }

bool VQClient::isConnected() const { return chatClient_ && chatClient_->isConnected(); }

void VQClient::reachabilityChanged() {
  if (!chatClient_) return;
  chatClient_->onNetworkChanged(translateNetworkType(reachability_->currentReachabilityStatus()));
}

// A state other than the two named ones leaves the timer as it is.
void VQClient::didConnectionStateChanged(int state) {
  if (state == kConnected) {
    beginPingTimer();
  } else if (state == kDisconnected) {
    stopPingTimer();
  }
}

void VQClient::didLoginFromOtherDevice() { cleanClientInfo(); }

void VQClient::didRemovedFromServer() { cleanClientInfo(); }

// Replaces a running timer, so two kConnected events in a row still leave one timer. Its block
// holds the client weakly because the client owns the timer. The interval is read here, so a
// changed tunable takes effect from the next connection.
void VQClient::beginPingTimer() {
  std::lock_guard lock(pingTimerLock_);
  if (pingTimer_) pingTimer_->invalidate();
  std::weak_ptr<VQClient> weak = weak_from_this();
  pingTimer_ = foundation::Timer::scheduledTimerWithTimeInterval(
      VQClientTunables::current().pingIntervalSeconds, true, [weak](foundation::Timer&) {
        if (const auto self = weak.lock()) self->sendPing();
      });
}

// Does nothing without a timer, so disconnect, logout and the destructor may each call it in turn.
void VQClient::stopPingTimer() {
  std::lock_guard lock(pingTimerLock_);
  if (pingTimer_) pingTimer_->invalidate();
  pingTimer_.reset();
}

void VQClient::sendPing() {
  // A tick can still arrive between the loss of the connection and the event that stops the timer.
  if (isConnected()) chatClient_->sendPing();
}

// Asks for background time only with a login to keep alive. When the platform ends the task, the
// expiry block gives the id back and stops the pings. The host is captured by reference, so it
// must outlive the task.
void VQClient::applicationDidEnterBackground(VQBackgroundTaskHost& application) {
  if (!chatClient_ || !isLoggedIn()) return;
  std::weak_ptr<VQClient> weak = weak_from_this();
  backgroundTaskId_ = application.beginBackgroundTask([weak, &application] {
    const auto self = weak.lock();
    if (!self) return;
    application.endBackgroundTask(self->backgroundTaskId_.exchange(VQBackgroundTaskHost::kInvalidBackgroundTask));
    self->stopPingTimer();
  });
}

void VQClient::applicationWillEnterForeground(VQBackgroundTaskHost& application) {
  if (!chatClient_ || !isLoggedIn()) return;
  // Takes the id and leaves the invalid one in a single step, so this method and the expiry block
  // cannot both obtain the same task.
  const uint64_t task = backgroundTaskId_.exchange(VQBackgroundTaskHost::kInvalidBackgroundTask);
  // An id still present means the task had not expired and the connection was kept, so ending the
  // task is enough. Otherwise the time ran out, or no task was granted, and a delayed reconnect
  // follows.
  if (task != VQBackgroundTaskHost::kInvalidBackgroundTask) {
    application.endBackgroundTask(task);
    return;
  }
  std::weak_ptr<VQClient> weak = weak_from_this();
  foundation::DispatchQueue::global()->asyncAfter(VQClientTunables::current().foregroundReconnectDelaySeconds, [weak] {
    if (const auto self = weak.lock()) self->chatClient_->reconnect();
  });
}

}  // namespace vqsdk
