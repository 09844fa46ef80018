/*
 * Connects the messaging engine to the app: it configures and starts the engine, logs in and out,
 * passes on app state changes and answers the engine's callbacks. Log-in, log-out and push option
 * writes go through one serial queue, so they run one after another in the order asked, and their
 * results return to the main thread. There a change of login state is posted as a notification,
 * which this class also observes in order to turn on automatic log-in and send the push options.
 * start() has to run once, after the object is owned by a shared_ptr, before any of this works.
 */
#include "Src/live/session/VelqMyObj.h"

#include <cstdlib>
#include <string_view>

#include "Src/core/AFNetGetData.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UpgradeAlertView.h"
#include "Src/core/UserManager.h"
#include "Src/live/session/VelqCmdMsgManager.h"
#include "Src/ui/PopManager.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "engine/client/VQPushOptions.h"
#include "platform/uikit/UIApplication.h"

namespace {

using foundation::Value;
using vqsdk::VQErrorPtr;

// The application's background tasks, as the engine asks for them.
class ApplicationTaskHost : public vqsdk::VQBackgroundTaskHost {
 public:
  uint64_t beginBackgroundTask(std::function<void()> expiration) override {
    return uikit::UIApplication::sharedApplication().beginBackgroundTaskWithExpirationHandler(std::move(expiration));
  }
  void endBackgroundTask(uint64_t taskId) override {
    uikit::UIApplication::sharedApplication().endBackgroundTask(taskId);
  }
};

// One static host serves both app state observers, so the reference given to the engine stays
// valid after the call that passed it.
ApplicationTaskHost& applicationTaskHost() {
  static ApplicationTaskHost host;
  return host;
}

// Points the engine at the settings' own messaging and REST servers instead
// of its server list, when the settings name a messaging server.
void usePrivateServers(vqsdk::VQOptions& options, const LiveSessionSettings& settings) {
  // The last colon splits host from port: "im-host:5222" gives "im-host" and 5222. Without a colon
  // nothing is changed, and the REST setting is ignored as well.
  const std::size_t colon = settings.chatServer.rfind(':');
  if (colon == std::string::npos) return;
  options.setEnableDnsConfig(false);
  options.setChatServer(settings.chatServer.substr(0, colon));
  options.setChatPort(std::atoi(settings.chatServer.c_str() + colon + 1));
  constexpr std::string_view kSchemeEnd = "://";
  constexpr std::string_view kHttpsScheme = "https://";
  const std::string& rest = settings.restServer;
  const std::size_t schemeEnd = rest.find(kSchemeEnd);
  const bool hasScheme = schemeEnd != std::string::npos;
  // HTTPS is used when the REST setting names no scheme or names https; another scheme turns it
  // off. The scheme itself is cut from the server name on the next line.
  options.setUsingHttps(!hasScheme || rest.starts_with(kHttpsScheme));
  options.setRestServer(hasScheme ? rest.substr(schemeEnd + kSchemeEnd.size()) : rest);
}

}  // namespace

std::shared_ptr<VelqMyObj> VelqMyObj::sharedInstance() {
  return SharedInstance<VelqMyObj>::get([] {
    const LiveSessionSettings settings = LiveSessionSettings::fromEnvironment();
    auto glue = std::make_shared<VelqMyObj>(vqsdk::VQClient::sharedClient(),
                                            vqsdk::VQOptions::optionsWithAppkey(settings.appkey));
    // start() cannot move into the constructor: it calls shared_from_this(), which needs the
    // shared_ptr that make_shared has just finished.
    glue->start();
    SharedInstance<MessagingSession>::set(glue);
    return glue;
  });
}

VelqMyObj::VelqMyObj(std::shared_ptr<vqsdk::VQClient> client, std::shared_ptr<vqsdk::VQOptions> options,
                     NetworkTypeSource networkType)
    : client_(std::move(client)),
      options_(std::move(options)),
      networkType_(networkType ? std::move(networkType)
                               : NetworkTypeSource([] { return AFNetGetData::sharedInstance().getNetworkType(); })),
      sessionQueue_(foundation::DispatchQueue::createSerial("velq.messaging.session")) {}

VelqMyObj::~VelqMyObj() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const auto& observer : observers_) center.removeObserver(observer);
}

void VelqMyObj::start() {
  // A second run would register the delegates and observers again, and each login notification
  // would then be handled twice.
  if (started_) return;
  started_ = true;
  // The options are filled in before the engine is initialised with them. They may be null, in
  // which case the engine gets none and the settings are not read here.
  if (options_) {
    const LiveSessionSettings settings = LiveSessionSettings::fromEnvironment();
    options_->setApnsCertName(settings.apnsCertName);
    options_->setIsAutoAcceptGroupInvitation(false);
    usePrivateServers(*options_, settings);
  }
  client_->initializeSDKWithOptions(options_);
  const auto self = shared_from_this();
  client_->addDelegate(self, nullptr);
  if (auto groups = client_->groupManager()) groups->addDelegate(self, nullptr);
  if (auto chat = client_->chatManager()) chat->addDelegate(self, nullptr);
  if (auto contacts = client_->contactManager()) contacts->addDelegate(self, nullptr);

  auto& center = foundation::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserverForName(uikit::UIApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                                 lifeline_.bind(this, [this](const foundation::Notification&) {
                                                   client_->applicationDidEnterBackground(applicationTaskHost());
                                                 })));
  observers_.push_back(center.addObserverForName(uikit::UIApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                                 lifeline_.bind(this, [this](const foundation::Notification&) {
                                                   client_->applicationWillEnterForeground(applicationTaskHost());
                                                 })));
  observers_.push_back(center.addObserverForName(
      kLoginStateChangeNotification, nullptr, nullptr,
      lifeline_.bind(this, [this](const foundation::Notification& notification) { loginStateChange(notification); })));
}

// --- session ---

void VelqMyObj::handleWhenAppLaunch() {
  // With automatic log-in on, the engine logs in by itself and reports to didAutoLoginWithError.
  // Otherwise the user manager is asked to log in, with retry. The retry timer also comes through
  // here.
  if (client_->isAutoLogin()) return;
  UserManager::sharedInstance()->loginToZQIsNeedRetryWhenFailed(true, [](bool) {});
}

// A log-out counts from the moment it is asked for, although the engine may still be logged in
// until the worker reaches it.
bool VelqMyObj::isInLogin() const { return pendingLogouts_ == 0 && client_->isLoggedIn(); }

// Runs the operation on the serial session queue and hands its error, null on success, to done on
// the main thread. If the object is gone before the worker starts, neither the operation nor done
// runs, so a caller's block may never be called.
void VelqMyObj::runSessionOperation(std::function<VQErrorPtr(vqsdk::VQClient&)> operation,
                                    std::function<void(VelqMyObj&, VQErrorPtr)> done) {
  // The worker holds the glue weakly while it works; the answer comes back
  // to the main thread through the lifeline.
  const std::weak_ptr<VelqMyObj> weak = weak_from_this();
  const auto answer = lifeline_.bind(this, [this, done = std::move(done)](VQErrorPtr error) { done(*this, error); });
  sessionQueue_->async([weak, operation = std::move(operation), answer] {
    const auto self = weak.lock();
    if (!self) return;
    VQErrorPtr error = operation(*self->client_);
    foundation::DispatchQueue::main()->async([answer, error] { answer(error); });
  });
}

// Like runSessionOperation, but on the global queue: operations may overlap and finish in any
// order, also relative to log-in and log-out. Work that depends on that order belongs on the
// session queue.
void VelqMyObj::runInBackground(std::function<VQErrorPtr(VelqMyObj&)> operation,
                                std::function<void(VelqMyObj&, VQErrorPtr)> done) {
  const std::weak_ptr<VelqMyObj> weak = weak_from_this();
  const auto answer = lifeline_.bind(this, [this, done = std::move(done)](VQErrorPtr error) { done(*this, error); });
  foundation::DispatchQueue::global()->async([weak, operation = std::move(operation), answer] {
    const auto self = weak.lock();
    if (!self) return;
    VQErrorPtr error = operation(*self);
    foundation::DispatchQueue::main()->async([answer, error] { answer(error); });
  });
}

void VelqMyObj::loginWithUserName(const std::string& userName, const std::string& password,
                                  bool isNeedRetryWhenFailed, LoginBlock block) {
  runSessionOperation(
      [userName, password](vqsdk::VQClient& client) -> VQErrorPtr {
        if (client.isLoggedIn()) {
          // Already logged in as this user counts as success: no new log-in and no clean-up of
          // conversations, but the login state is still posted and the block gets true.
          if (client.currentUsername() == userName) return nullptr;
          // Another account's session is still open: end it first.
          if (client.logout(true)) client.logout(false);
        }
        VQErrorPtr error = client.loginWithUsername(userName, password);
        if (error) return error;
        // Conversations without any message are dropped; their rows keep
        // nothing worth showing.
        if (auto chat = client.chatManager()) {
          for (const auto& conversation : chat->loadAllConversationsFromDB()) {
            if (!conversation->latestMessage()) chat->deleteConversation(conversation->conversationId(), false);
          }
        }
        return nullptr;
      },
      [isNeedRetryWhenFailed, block](VelqMyObj& glue, VQErrorPtr error) {
        if (!error) {
          // The state is posted before the block is called. On failure no state is posted; the
          // block hears false at once, not after the retries.
          glue.postLoginState(true);
          if (block) block(true);
          return;
        }
        if (block) block(false);
        if (isNeedRetryWhenFailed) glue.scheduleLoginRetry();
      });
}

void VelqMyObj::scheduleLoginRetry() {
  // The retry does not reuse the name and password of the failed attempt; it starts over at
  // handleWhenAppLaunch, which asks the user manager to log in.
  loginRetry_.startOnce(kLoginRetryDelaySeconds,
                        lifeline_.bind(this, [this](foundation::Timer&) { handleWhenAppLaunch(); }));
}

void VelqMyObj::logoutAction() {
  // A waiting retry is stopped first, since it could otherwise log the user in again after this
  // log-out.
  loginRetry_.stop();
  // Raised on the main thread before the work is queued, so isInLogin() is false at once. It is a
  // count because log-outs can overlap: after two requests, the first answer leaves 1 and the
  // state stays logged out.
  ++pendingLogouts_;
  runSessionOperation(
      [](vqsdk::VQClient& client) -> VQErrorPtr {
        VQErrorPtr error = client.logout(true);
        // The push token could not be unbound; the session is ended anyway,
        // so the next account never logs in on this one. The next log-in
        // binds the token to that account.
        if (error) error = client.logout(false);
        return error;
      },
      [](VelqMyObj& glue, VQErrorPtr error) {
        // Lowered before the notification, so an observer that asks isInLogin() gets the engine's
        // own answer. It is lowered on failure too, or isInLogin() would stay false for good.
        --glue.pendingLogouts_;
        if (!error) glue.postLoginState(false);
      });
}

void VelqMyObj::postLoginState(bool loggedIn) {
  foundation::NotificationCenter::defaultCenter().postNotificationName(kLoginStateChangeNotification, Value(loggedIn));
}

void VelqMyObj::loginStateChange(const foundation::Notification& notification) {
  // Only a logged-in notification goes further; a log-out, or an object that is not a number, is
  // ignored.
  if (!notification.object.isNumber() || !notification.object.boolValue()) return;
  if (options_) options_->setIsAutoLogin(true);
  changeNoDisturbStateAndBlock(nullptr);
}

void VelqMyObj::changeNoDisturbStateAndBlock(BoolBlock block) {
  const auto session = UserManager::sharedInstance();
  const auto user = session->loginUser();
  // Without a network, a session, a legal login or a user there is nothing to send, and the block
  // gets false before this method returns.
  if (networkUnavailable() || !isInLogin() || !session->isLegalLogin() || !user) {
    if (block) block(false);
    return;
  }
  // What the options need of the user is read here, on the main thread.
  const std::string nickname = user->username;
  // The worker gets copies of these two values, so it never touches the user object from its own
  // thread.
  const bool noDisturb = user->noDisturb;
  // On the session queue, so writes reach the server in the order asked.
  runSessionOperation(
      [nickname, noDisturb](vqsdk::VQClient& client) -> VQErrorPtr {
        if (const auto options = client.pushOptions()) {
          options->setDisplayStyle(kPushDisplayStyle);
          // An empty name is not written, which leaves the nickname already in the options alone.
          if (!nickname.empty()) options->setNickname(nickname);
          options->setNoDisturbStatus(noDisturb ? vqsdk::VQPushOptions::kNoDisturbAllDay
                                                : vqsdk::VQPushOptions::kNoDisturbOff);
        }
        return client.updatePushOptionsToServer();
      },
      [block](VelqMyObj&, VQErrorPtr error) {
        if (block) block(!error);
      });
}

// --- engine delegates ---

void VelqMyObj::didAutoLoginWithError(VQErrorPtr error) {
  if (error) {
    // A failed automatic log-in goes back to the launch path, the same one the retry timer uses.
    handleWhenAppLaunch();
    return;
  }
  const std::weak_ptr<vqsdk::VQClient> client = client_;
  // The migration runs off the main thread and holds the client weakly, so queued work does not
  // keep the engine alive.
  foundation::DispatchQueue::global()->async([client] {
    if (auto engine = client.lock()) engine->dataMigrationTo3();
  });
}

void VelqMyObj::didReceiveCmdMessages(const vqsdk::VQMessageArray& messages) {
  if (!messages.empty()) VelqCmdMsgManager::handleWithCmdMsgArray(messages);
}

void VelqMyObj::didLoginFromOtherDevice() {
  // Reports that arrive while the alert is open are dropped; answerLoginElsewhereAlert clears the
  // flag, and the next report shows an alert again.
  if (hasShowAlertLoginFromOtherDevice) return;
  hasShowAlertLoginFromOtherDevice = true;
  const std::weak_ptr<vqsdk::VQClient> client = client_;
  // Queued behind any session operation already waiting, so it cannot cut into a log-in that is
  // under way.
  sessionQueue_->async([client] {
    if (auto engine = client.lock()) engine->logout(true);
  });
  showLoginElsewhereAlert();
}

void VelqMyObj::showLoginElsewhereAlert() {
  // The answer is read by position: index 0 is kLoginAgainButton because it stands first in the
  // list. Reordering the buttons would swap their meaning.
  UpgradeAlertView::showInView(uikit::UIApplication::sharedApplication().keyWindow(), kLoginElsewhereTitle,
                               kLoginElsewhereMessage, std::vector<std::string>{kLoginAgainButton, kAcknowledgeButton},
                               lifeline_.bind(this, [this](size_t index) { answerLoginElsewhereAlert(index == 0); }));
}

void VelqMyObj::answerLoginElsewhereAlert(bool loginAgain) {
  hasShowAlertLoginFromOtherDevice = false;
  // The server gave the account's session to the other log-in: this app is
  // logged out either way. Logging in again is a log-in of its own, on the
  // login screen, which gives the app a session the server takes.
  const auto session = UserManager::sharedInstance();
  // The old login is cleared before the login step is started, so the new log-in does not begin on
  // top of it.
  session->logout();
  if (loginAgain) session->handleWhenIsNotLoginIn();
}

void VelqMyObj::showToast(const std::string& text) {
  PopManager::sharedInstance().showMessage(text, kToastLocation, AppDelegate::currentRootNavView());
}
