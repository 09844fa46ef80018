// The session manager's reconnect policy: what a lost, redirected or
// restored connection leads to.
#include <algorithm>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"
#include "engine/session/VQSessionManager.h"

namespace velquo {

namespace {

// Last attempt of the short and of the medium delay tier.
constexpr int kShortTierLastAttempt = 3;
constexpr int kMediumTierLastAttempt = 8;
// A countdown always runs on the timer's thread, even with a zero delay.
constexpr int64_t kMinimumDelayMs = 1;

VQLog& engineLog() { return VQLog::getInstance(); }

// These two codes end the session: onDisConnect answers them with logout() and starts no
// countdown.
bool isForcedLogout(int code) { return code == VQError::USER_LOGIN_ANOTHER_DEVICE || code == VQError::USER_REMOVED; }

// renewToken has already logged out when it returns one of these codes; its callers must return
// without starting a countdown or a connect.
bool isTokenRefused(int code) { return code == VQError::USER_AUTHENTICATION_FAILED || code == VQError::USER_NOT_FOUND; }

}  // namespace

// The fields are the code for waiters and listeners, whether to move to another host, the log
// text, and whether the reason number is appended to it. Reason 5 gives SERVER_NOT_REACHABLE with
// a host change; reason 7 has no case of its own, so it gives the same code, keeps the host and
// logs the number.
VQSessionManager::DisconnectAction VQSessionManager::disconnectAction(int reason) {
  switch (reason) {
    case 1: return {VQError::SERVER_UNKNOWN_ERROR, false, "network issue, just reconnect after random time"};
    case 2:
    case 3: return {VQError::SERVER_UNKNOWN_ERROR, false, "ConnStreamClosed, just reconnect after random time"};
    case 4:
    case 5:
    case 6: return {VQError::SERVER_NOT_REACHABLE, true, "dns error, reconnect using different IP"};
    case 8:
    case 11: return {VQError::USER_AUTHENTICATION_FAILED, false, "ConnAuthenticationFailed"};
    case 12: return {VQError::USER_REMOVED, false, "ConnUserRemoved"};
    case 13: return {VQError::USER_LOGIN_ANOTHER_DEVICE, false, "ConnUserLoginAnotherDevice"};
    default: return {VQError::SERVER_NOT_REACHABLE, false, "disconnecte reason: ", true};
  }
}

// The attempt picks the tier, and a random part is added to the tier's base. Attempts up to 3 take
// the short tier, 4 to 8 the medium one, 9 and later the long one. An attempt of 0 also counts as
// short, which matters after onNetworkChanged resets the counter.
int64_t VQSessionManager::reconnectDelayMs(int attempt, const VQTunables& tunables) {
  int64_t base = tunables.reconnectLongBaseMs;
  int64_t spread = tunables.reconnectLongSpreadMs;
  if (attempt <= kShortTierLastAttempt) {
    base = tunables.reconnectShortBaseMs;
    spread = tunables.reconnectShortSpreadMs;
  } else if (attempt <= kMediumTierLastAttempt) {
    base = tunables.reconnectMediumBaseMs;
    spread = tunables.reconnectMediumSpreadMs;
  }
  return base + VQUtils::random(static_cast<int>(spread));
}

void VQSessionManager::onDisConnect(int reason) {
  engineLog().infoStream() << "VQSessionManager::onDisConnect(): " << reason;
  stopReceive();
  setConnectState(kDisconnected);
  const DisconnectAction action = disconnectAction(reason);
  {
    auto line = engineLog().errorStream();
    line << action.line;
    if (action.withReason) line << reason;
  }
  // Cancelled before the login check: a wait that belongs to a login not yet finished must get the
  // code too, and in that case the method returns right below.
  loginWaits_->cancel(currentUser(), action.code);
  if (loginState() != kLoggedIn) return;
  notifyStateChange(action.code);
  if (isForcedLogout(action.code)) {
    logout();
  } else {
    scheduleReconnect(action.updateServer, action.code == VQError::USER_AUTHENTICATION_FAILED);
  }
}

void VQSessionManager::scheduleReconnect(bool updateServer, bool updateToken) {
  engineLog().infoStream() << "VQSessionManager::scheduleReconnect() updateServer: " << updateServer
                           << " updateToken: " << updateToken;
  if (loginState() == kLoggedOut) {
    engineLog().infoStream() << "VQSessionManager::scheduleReconnect() already logout, break";
    return;
  }
  // The host comes first: with both flags set the token is not renewed here, but its flag travels
  // through the countdown and doReconnect renews it.
  if (updateServer) {
    VQDNSManager::Host host;
    if (configManager_->dnsManager()->getNextAvailableHost(VQDNSManager::kIm, host)->code != VQError::NO_ERROR) {
      engineLog().errorStream() << "getNextAvailableHost get empty host, try later";
      // The retry repeats the host search with the same token flag. Each round counts as an
      // attempt, so the rounds move up the delay tiers; a countdown that ends other than by
      // elapsing stops the chain.
      delayReconnect([this, updateToken](VQTimer::Result result) {
        if (result == VQTimer::kElapsed) scheduleReconnect(true, updateToken);
      });
      return;
    }
    postSetServer(host);
  } else if (updateToken) {
    const int code = renewToken();
    if (isTokenRefused(code)) return;
    // After a success the flag is cleared and doReconnect goes straight to connecting. After a
    // passing failure it stays set, so the token is requested again when the countdown ends.
    updateToken = code != VQError::NO_ERROR;
  }
  delayReconnect([this, updateToken](VQTimer::Result result) {
    if (result == VQTimer::kElapsed) doReconnect(updateToken);
  });
}

int VQSessionManager::renewToken() {
  std::string userName;
  std::string password;
  {
    // Login and logout write the record under this lock; it is held only for
    // the copy, never across the request.
    std::lock_guard operation(operationLock_);
    userName = configManager_->loginUserName();
    password = configManager_->loginPassword();
  }
  const int code = configManager_->fetchToken(userName, password);
  if (code == VQError::NO_ERROR) {
    engineLog().debugStream() << "Fetch token successed";
    postCredentials(userName, configManager_->token(false));
  } else if (isTokenRefused(code)) {
    engineLog().errorStream() << "Fetch token failed, force logout: " << code;
    notifyStateChange(code);
    logout();
  } else {
    engineLog().errorStream() << "Fetch token failed, will retry later: " << code;
  }
  return code;
}

void VQSessionManager::delayReconnect(VQTimer::Callback callback) {
  engineLog().infoStream() << "VQSessionManager::delayReconnect()";
  if (recordedConnectState() != kDisconnected) doDisconnect();
  const int delayMs = static_cast<int>(std::max(getDelayedTime(), kMinimumDelayMs));
  // stopReconnectTimer takes the same mutex, so a cancel falls before or after the login check and
  // the start, never between them.
  std::lock_guard lock(timerMutex_);
  // A session that ended meanwhile (logout, destruction) starts no countdown.
  if (loginState() == kLoggedOut) return;
  if (reconnectTimer_) {
    reconnectTimer_->start(delayMs, std::move(callback));
  } else {
    reconnectTimer_ = std::make_unique<VQTimer>(delayMs, std::move(callback));
  }
}

int64_t VQSessionManager::getDelayedTime() {
  // Incremented before use: from the -1 that onNetworkChanged stores, the next attempt is 0, so
  // attempts 0 to 3 give four short waits before the medium tier begins.
  const int attempt = ++reconnectAttempt_;
  const int64_t delayMs = reconnectDelayMs(attempt, VQTunables::current());
  engineLog().debugStream() << "getDelayedTime(): " << delayMs / 1000;
  return delayMs;
}

void VQSessionManager::doReconnect(bool updateToken) {
  engineLog().infoStream() << "VQSessionManager::doReconnect()";
  if (updateToken) {
    const int code = renewToken();
    if (isTokenRefused(code)) return;
    if (code != VQError::NO_ERROR) {
      // A failure that may pass goes back to scheduleReconnect, which asks for the token again and
      // then starts the next countdown.
      scheduleReconnect(false, true);
      return;
    }
  }
  doConnect();
}

void VQSessionManager::stopReconnectTimer() {
  std::lock_guard lock(timerMutex_);
  if (reconnectTimer_) reconnectTimer_->cancel();
}

void VQSessionManager::reconnect() {
  engineLog().infoStream() << "VQSessionManager::reconnect()";
  // onNetworkChanged calls this while holding operationLock_, so the lock must be one that its
  // owner can take again.
  std::lock_guard operation(operationLock_);
  if (loginState() != kLoggedIn) return;
  // The countdown is cancelled first; left running, it would lead to a second doConnect after this
  // one.
  stopReconnectTimer();
  if (recordedConnectState() != kDisconnected) doDisconnect();
  doConnect();
}

void VQSessionManager::reconnect(const VQDNSManager::Host& host) {
  engineLog().infoStream() << "VQSessionManager::reconnect(const VQDNSManager::VQHost&)";
  std::lock_guard operation(operationLock_);
  if (loginState() != kLoggedIn) return;
  postSetServer(host);
  stopReconnectTimer();
  if (recordedConnectState() != kDisconnected) doDisconnect();
  doConnect();
}

void VQSessionManager::onRedirect(const std::string& host, int port) {
  engineLog().infoStream() << "VQSessionManager::onRedirect to host: " << host << " port: " << port;
  if (host.empty()) return;
  VQDNSManager::Host target;
  target.ip = host;
  target.port = port;
  reconnect(target);
}

void VQSessionManager::onNetworkChanged(int state) {
  engineLog().infoStream() << "onNetworkChanged(): " << state;
  std::lock_guard operation(operationLock_);
  const int lastState = lastNetworkState_.exchange(state);
  if (loginState() != kLoggedIn) return;
  reconnectAttempt_ = -1;
  // While logged in, a change from 0 to 1 reconnects in either case, a change from 1 to 2 only if
  // the connection is not up. reconnect() skips the delay, and the counter reset above gives later
  // losses short waits again.
  if (state > 0 && (lastState == 0 || connectState() != kConnected)) {
    engineLog().infoStream() << "network comes back, retry to connect";
    reconnect();
  }
  if (state == 0) {
    engineLog().infoStream() << "notify network broken";
    disconnect();
    // Told after the disconnect on the receive queue: a listener woken by
    // the notice reads disconnected (a send then waits for the next
    // connection instead of for an answer that cannot come).
    receiveQueue_->addTask([this] { notifyStateChange(VQError::NETWORK_NOT_AVAILABLE); });
    stopReconnectTimer();
  }
}

}  // namespace velquo
