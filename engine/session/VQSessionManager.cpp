#include "engine/session/VQSessionManager.h"

#include <algorithm>

#include "engine/protocol/Statistics.h"
#include "engine/runtime/VQAccountRegistration.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

// The protocol client's log lines of every level and area reach the session.
constexpr int kProtocolLogAreas = 0xffffff;
constexpr int64_t kMsPerSecond = 1000;

VQLog& engineLog() { return VQLog::getInstance(); }

// A protocol client's line as the engine log keeps it.
std::string protocolLogLine(int level, int area, const std::string& text) {
  return "log: level: " + std::to_string(level) + ", area: " + std::to_string(area) + ", " + text;
}

std::shared_ptr<VQError> makeError(int code) { return std::make_shared<VQError>(code); }

// The protocol client takes its connect limit in whole seconds.
int connectTimeoutSeconds() {
  const int64_t ms = VQTunables::current().connectTimeoutMs;
  return static_cast<int>(std::max<int64_t>(1, (ms + kMsPerSecond - 1) / kMsPerSecond));
}

}  // namespace

VQSessionManager::VQSessionManager(std::shared_ptr<VQConfigManager> configManager)
    : configManager_(std::move(configManager)) {
  receiveQueue_ = std::make_shared<VQTaskQueue::VQTaskQueueThread>("vq-receive");
  callbackThread_ = std::make_shared<VQTaskQueue::VQTaskQueueThread>("vq-callback");
  chatClient_ = std::make_unique<protocol::ChatClient>();
  const auto options = configManager_->getChatConfigs();
  if (options) {
    chatClient_->setMsyncOption(options->msyncOption);
    chatClient_->provision().setOsType(options->osType);
  }
  chatClient_->provision().setVersion(configManager_->sdkVersion());
  loginWaits_ = std::make_shared<VQSemaphoreTracker>();
  pingWaits_ = std::make_shared<VQSemaphoreTracker>();
  chatClient_->logSink().addLogHandler(protocol::kLogDebug, kProtocolLogAreas, this);
  chatClient_->addConnectionListener(this);
}

VQSessionManager::~VQSessionManager() {
  receiving_ = false;
  // Logged out, no new countdown starts. The timer goes before the receive
  // queue, since its callbacks post to the queue, and outside the timer lock,
  // since its destructor waits for a running callback.
  setLoginState(kLoggedOut);
  std::unique_ptr<VQTimer> timer;
  {
    std::lock_guard lock(timerMutex_);
    timer = std::move(reconnectTimer_);
  }
  timer.reset();
  receiveQueue_->clearTasks();
  // The worker ends after its current task: a read step, cut short here.
  chatClient_->wakeReceive();
  receiveQueue_.reset();
  chatClient_->removeConnectionListener(this);
  chatClient_->logSink().removeLogHandler(this);
  loginWaits_->cancelAll();
  pingWaits_->cancelAll();
  callbackThread_->clearTasks();
  callbackThread_.reset();
}

// --- login ---

std::shared_ptr<VQError> VQSessionManager::login(const std::string& userName, const std::string& password) {
  return doLogin(userName, password, false);
}

std::shared_ptr<VQError> VQSessionManager::autoLogin(const std::string& userName, const std::string& password) {
  engineLog().infoStream() << "autoLogin";
  return doLogin(userName, password, true);
}

int VQSessionManager::checkLoginArguments(const std::string& userName, const std::string& password) const {
  const std::string appKey = configManager_->appKey();
  const size_t separator = appKey.find('#');
  if (separator == std::string::npos || separator == 0) return VQError::INVALID_APP_KEY;
  if (!VQUtils::isValidUserName(userName)) return VQError::INVALID_USER_NAME;
  if (password.empty()) return VQError::INVALID_PASSWORD;
  return VQError::NO_ERROR;
}

int VQSessionManager::prepareLogin(const std::string& userName, const std::string& password) {
  const auto options = configManager_->getChatConfigs();
  if (options && options->privateConfigs->enableDnsConfig) {
    const auto result = configManager_->dnsManager()->getDnsListFromServer();
    if (result->code != VQError::NO_ERROR) {
      engineLog().errorStream() << "getDnsListFromServer failed";
      return result->code;
    }
  }
  return configManager_->fetchToken(userName, password);
}

std::shared_ptr<VQError> VQSessionManager::doLogin(const std::string& userName, const std::string& password,
                                                   bool automatic) {
  engineLog().infoStream() << "VQSessionManager::login(): " << userName;
  const int checked = checkLoginArguments(userName, password);
  if (checked != VQError::NO_ERROR) return makeError(checked);

  std::lock_guard operation(operationLock_);
  if (loginState() != kLoggedOut) {
    if (userName != currentUser()) {
      engineLog().errorStream() << configManager_->loginUserName() << " another user has already login";
      return makeError(VQError::USER_ALREADY_LOGIN);
    }
    engineLog().errorStream() << configManager_->loginUserName() << " same user has already login";
    return makeError(VQError::NO_ERROR);
  }
  if (!automatic) {
    const int prepared = prepareLogin(userName, password);
    if (prepared != VQError::NO_ERROR) return makeError(prepared);
  }

  setCurrentUser(userName);
  configManager_->setLoginInfo(userName, password);
  reconnectAttempt_ = -1;
  postCredentials(userName, configManager_->token(false));
  VQDNSManager::Host host;
  configManager_->dnsManager()->getCurrentHost(VQDNSManager::kIm, host);
  postSetServer(host);

  const int64_t startMs = VQUtils::monotonicMillis();
  const int64_t startUs = VQTimeTrace::monotonicMicros();
  engineLog().debugStream() << "Calling connect...";
  // The state is set and the wait registered before the connect is posted:
  // the connect task closes a connection made while logged out, and the
  // server's answer may come before this thread starts waiting.
  setLoginState(automatic ? kLoggedIn : kLoggingIn);
  loginWaits_->registerWait(userName);
  doConnect();
  int result = VQError::NO_ERROR;
  const int status = loginWaits_->wait(userName, result, static_cast<long>(VQTunables::current().loginWaitMs));
  auto error = makeError(VQError::NO_ERROR);
  if (!automatic) {
    if (status == VQSemaphoreTracker::kTimedOut) {
      engineLog().errorStream() << "login timeout";
      error = makeError(VQError::SERVER_TIMEOUT);
    } else if (status == VQSemaphoreTracker::kCancelled) {
      engineLog().errorStream() << "login failed: " << result;
      error = makeError(result);
    }
    setLoginState(error->code == VQError::NO_ERROR ? kLoggedIn : kLoggedOut);
  }

  lastLoginTimeMs_ = VQUtils::monotonicMillis() - startMs;
  VQTimeTrace::logImLogin(startUs, VQTimeTrace::monotonicMicros());
  engineLog().infoStream() << "login return: " << error->code;
  return error;
}

void VQSessionManager::logout() {
  std::lock_guard operation(operationLock_);
  if (loginState() == kLoggedOut) {
    engineLog().errorStream() << "logout, user not login";
    return;
  }
  engineLog().infoStream() << "begin logout ..";
  loginWaits_->cancel(currentUser(), VQError::USER_NOT_LOGIN);
  stopReconnectTimer();
  disconnect();
  configManager_->clearLoginInfo();
  configManager_->dnsManager()->clearDnsConfig();
  setCurrentUser("");
  reconnectAttempt_ = -1;
  setLoginState(kLoggedOut);
  engineLog().infoStream() << "logout complete";
}

std::shared_ptr<VQError> VQSessionManager::createAccount(const std::string& userName, const std::string& password) {
  return VQAccountRegistration(configManager_).createAccount(userName, password);
}

// --- states ---

int VQSessionManager::loginState() const {
  std::lock_guard lock(loginStateLock_);
  return loginState_;
}

int VQSessionManager::connectState() const {
  std::lock_guard lock(connectStateLock_);
  // The protocol client leaves its logged-in state before the socket
  // closes; from that moment the session no longer reads connected, even
  // before its own disconnect handling has run.
  if (connectState_ == kConnected && !chatClient_->isLoggedIn()) return kDisconnected;
  return connectState_;
}

int VQSessionManager::recordedConnectState() const {
  std::lock_guard lock(connectStateLock_);
  return connectState_;
}

void VQSessionManager::setLoginState(int state) {
  std::lock_guard lock(loginStateLock_);
  loginState_ = state;
}

void VQSessionManager::setConnectState(int state) {
  std::lock_guard lock(connectStateLock_);
  connectState_ = state;
}

std::string VQSessionManager::currentUser() const {
  std::lock_guard lock(userMutex_);
  return currentUser_;
}

void VQSessionManager::setCurrentUser(const std::string& userName) {
  std::lock_guard lock(userMutex_);
  currentUser_ = userName;
}

// --- connection work ---

void VQSessionManager::disconnect() {
  engineLog().infoStream() << "VQSessionManager::disconnect()";
  if (recordedConnectState() != kDisconnected) doDisconnect();
}

// Connect and disconnect are queued behind the read step in progress, which
// is woken so they run now rather than when its time is up (a logout would
// otherwise hold the next login for up to a whole step).
void VQSessionManager::doConnect() {
  receiveQueue_->addTask([this] { connectTask(); });
  chatClient_->wakeReceive();
}

void VQSessionManager::doDisconnect() {
  receiveQueue_->addTask([this] {
    stopReceive();
    setConnectState(kDisconnected);
  });
  chatClient_->wakeReceive();
}

// The protocol client's identity and server are written on the receive
// queue only, in order with the connect that reads them.
void VQSessionManager::postCredentials(const std::string& userName, const std::string& token) {
  const protocol::JID jid(userName, configManager_->appKey(), configManager_->chatDomain(),
                          configManager_->resource());
  receiveQueue_->addTask(
      [this, jid, auth = std::string(kTokenAuthPrefix) + token] { chatClient_->setCredentials(jid, auth); });
}

void VQSessionManager::postSetServer(const VQDNSManager::Host& host) {
  engineLog().infoStream() << "setServer: " << host.address();
  receiveQueue_->addTask([this, address = host.address(), port = host.port] {
    chatClient_->setServer(address, port);
  });
}

void VQSessionManager::connectTask() {
  engineLog().infoStream() << "doConnect()";
  engineLog().infoStream() << "current connectState: " << recordedConnectState();
  // A connect queued (by a reconnect) before a logout neither reads as
  // connecting nor opens a connection after it.
  if (loginState() == kLoggedOut) return;
  stopReconnectTimer();
  if (recordedConnectState() != kDisconnected) stopReceive();
  setConnectState(kConnecting);
  const bool connected = chatClient_->connect(false, connectTimeoutSeconds());
  engineLog().infoStream() << "Calling connect result: " << (connected ? 1 : 0);
  // A failed connect was reported through onDisConnect already.
  if (!connected) return;
  if (loginState() == kLoggedOut) {
    // As in stopReceive: disconnected before the socket closes, never after.
    setConnectState(kDisconnected);
    chatClient_->disconnect(protocol::kReasonOwnDisconnect);
    return;
  }
  engineLog().infoStream() << "start startReceive()";
  receiving_ = true;
  startReceive(++receiveLoop_, true);
}

void VQSessionManager::startReceive(uint64_t loop, bool first) {
  // A step of an earlier connection's loop, posted before that loop was
  // stopped and run after the next connect, ends that loop here: two loops
  // would each hold the queue for a step in turn.
  if (!receiving_ || loop != receiveLoop_) return;
  const VQTunables tunables = VQTunables::current();
  chatClient_->recv(static_cast<int>(tunables.receiveStepUs));
  if (first) {
    connectWatchStartMs_ = VQUtils::monotonicMillis();
  } else if (loginState() == kLoggedIn && recordedConnectState() != kConnected &&
             VQUtils::monotonicMillis() - connectWatchStartMs_ > tunables.connectAnswerWatchMs) {
    engineLog().errorStream() << "socket connect to server, but has no response more than 40s";
    scheduleReconnect(false, false);
    return;
  }
  if (receiving_) receiveQueue_->addTask([this, loop] { startReceive(loop, false); });
}

void VQSessionManager::stopReceive() {
  engineLog().debugStream() << "stopReceive()";
  receiving_ = false;
  // Disconnected before the socket closes, never after.
  setConnectState(kDisconnected);
  chatClient_->disconnect(protocol::kReasonOwnDisconnect);
}

void VQSessionManager::clearQueues() {
  // The receive loop ends first: a loop that keeps posting its next step
  // would keep the queue from ever being cleared.
  receiving_ = false;
  callbackThread_->clearTasks();
  receiveQueue_->clearTasks();
  chatClient_->wakeReceive();
}

// --- protocol client events ---

void VQSessionManager::onConnect() {
  engineLog().infoStream() << "VQSessionManager::onConnect()";
  reconnectAttempt_ = -1;
  if (loginState() == kLoggedOut) {
    disconnect();
    return;
  }
  // Connected before the login wait wakes: a login that returns success
  // must already read as connected to its caller.
  setConnectState(kConnected);
  loginWaits_->notify(currentUser(), VQError::NO_ERROR);
  notifyStateChange(VQError::NO_ERROR);
}

void VQSessionManager::onPong() {
  pingWaits_->notify(kPingPongIdentifier);
  callbackThread_->addTask([this] { forEachListener([](VQConnectionListener* listener) { listener->onPong(); }); });
}

void VQSessionManager::handleLog(int level, int area, const std::string& text) {
  auto write = [&](VQLogStream line) { line << protocolLogLine(level, area, text); };
  switch (level) {
    case protocol::kLogDebug: write(engineLog().debugStream()); break;
    case protocol::kLogInfo: write(engineLog().infoStream()); break;
    case protocol::kLogError: write(engineLog().errorStream()); break;
    default: break;
  }
}

void VQSessionManager::handleLogLater(int level, int area, const std::function<std::string()>& compose) {
  const bool taken = level == protocol::kLogInfo || level == protocol::kLogError ||
                     (level == protocol::kLogDebug && engineLog().takesDebug());
  if (!taken) return;
  engineLog().addLineLater([level, area, compose] { return protocolLogLine(level, area, compose()); });
}

// --- listeners ---

void VQSessionManager::addConnectionListener(VQConnectionListener* listener) {
  engineLog().debugStream() << "addConnectionListener";
  std::lock_guard lock(listeners_.mutex);
  listeners_.items.insert(listener);
}

void VQSessionManager::removeConnectionListener(VQConnectionListener* listener) {
  engineLog().debugStream() << "removeConnectionListener";
  std::lock_guard lock(listeners_.mutex);
  listeners_.items.erase(listener);
}

void VQSessionManager::forEachListener(const std::function<void(VQConnectionListener*)>& call) {
  std::lock_guard lock(listeners_.mutex);
  for (VQConnectionListener* listener : listeners_.items) {
    if (listener != nullptr) call(listener);
  }
}

void VQSessionManager::notifyStateChange(int code) {
  callbackThread_->addTask([this, code] {
    engineLog().debugStream() << "notify state change to connection listener";
    std::lock_guard lock(listeners_.mutex);
    const int state = loginState();
    if (code == VQError::NO_ERROR) {
      if (state != kLoggedOut) forEachListener([](VQConnectionListener* listener) { listener->onConnect(); });
      return;
    }
    forEachListener([code](VQConnectionListener* listener) { listener->onDisconnect(makeError(code)); });
  });
}

// --- heartbeat and presence ---

void VQSessionManager::sendPing() {
  if (connectState() == kConnected) chatClient_->sendPing();
}

void VQSessionManager::setPresence(uint64_t loginDurationMs) {
  engineLog().debugStream() << "setPresence";
  auto body = std::make_unique<protocol::StatisticsBody>();
  body->setOperation(0);
  body->setImTime(static_cast<uint64_t>(lastLoginTimeMs_.load()));
  body->setChatTime(loginDurationMs);
  const protocol::Statistics report(std::move(body));
  chatClient_->sendSync(report, nullptr, 0, false);
}

void VQSessionManager::onDestroy() {
  receiving_ = false;
  stopReconnectTimer();
}

}  // namespace velquo
