#pragma once
// VQSessionManager: the one session of the logged-in user with the
// instant-messaging server. It owns the protocol client and decides when its
// connection is opened, read and closed; it logs in (with a fresh token, or
// automatically with the stored one), logs out, registers accounts, pings on
// request, keeps a login state and a connect state, and tells its connection
// listeners about every change on its callback thread.
//
// While the user is logged in it also runs the reconnect policy: a lost
// connection is retried after a growing random delay, moving to the next
// server or renewing the token when the loss asks for it; an account removed
// from the server or logged in elsewhere ends the session instead.
//
// Threads: login and automatic login block their caller until the server
// confirms (or the login wait ends). Connect, disconnect and the receive
// steps run one at a time on the single-worker receive queue, and so do
// every protocol-client event handler below. Delayed reconnections run on
// the reconnect timer's thread; listener calls on the callback thread.
//
// Thread safety: every public operation may be called from any thread.
// Login, automatic login, logout, reconnect and network changes are
// serialised by the operation lock, which a login holds while it waits.
// Every time-out and delay is read from VQTunables when it starts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/protocol/ChatClient.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/runtime/VQTaskQueue.h"
#include "engine/runtime/VQTimer.h"
#include "engine/runtime/VQTunables.h"
#include "engine/session/VQConnectionListener.h"

namespace velquo {

class VQSessionManager : public protocol::ConnectionListener,
                         private protocol::LogHandler,
                         public VQManagerBase {
 public:
  enum LoginState : int { kLoggedOut = 0, kLoggingIn = 1, kLoggedIn = 2 };
  enum ConnectState : int { kDisconnected = 0, kConnecting = 1, kConnected = 2 };

  // The wait notified at every pong, on pingWaits().
  static constexpr const char* kPingPongIdentifier = "PING_PONG_IDENTIFIER*";
  // Prefix of the login text in front of the token.
  static constexpr const char* kTokenAuthPrefix = "$t$";

  // What a disconnect reason of the protocol client leads to.
  struct DisconnectAction {
    int code;           // engine error told to the listeners
    bool updateServer;  // reconnect to the next server
    const char* line;   // error line logged
    bool withReason = false;  // the line ends with the reason
  };
  static DisconnectAction disconnectAction(int reason);
  // The delay before reconnection attempt `attempt` (0 first): the base and
  // random spread of its tier (attempts 0-3, 4-8, 9 and later).
  static int64_t reconnectDelayMs(int attempt, const VQTunables& tunables);

  explicit VQSessionManager(std::shared_ptr<VQConfigManager> configManager);
  ~VQSessionManager() override;
  VQSessionManager(const VQSessionManager&) = delete;
  VQSessionManager& operator=(const VQSessionManager&) = delete;

  // --- called by the engine client ---
  // The user name must already be lower-cased and trimmed.
  std::shared_ptr<VQError> login(const std::string& userName, const std::string& password);
  // Logs in with the stored token; answers 0 once it passed its checks and
  // leaves an unreachable server to the reconnect policy.
  std::shared_ptr<VQError> autoLogin(const std::string& userName, const std::string& password);
  void logout();
  std::shared_ptr<VQError> createAccount(const std::string& userName, const std::string& password);
  int loginState() const;
  // Connected only while the protocol client is logged in on a connection.
  int connectState() const;
  void disconnect();
  // Sends one heartbeat when connected.
  void sendPing();
  // Reports the whole login's duration with the connect phase's to the server.
  void setPresence(uint64_t loginDurationMs);
  void addConnectionListener(VQConnectionListener* listener);
  void removeConnectionListener(VQConnectionListener* listener);
  // Ends the receive loop and drops the queued callback and receive tasks
  // (before the engine's managers those tasks would call are deleted).
  void clearQueues();

  // --- reconnect entries ---
  // Reconnects now, to the same server (foreground, send time-out).
  void reconnect();
  // Reconnects now, to the given server.
  void reconnect(const VQDNSManager::Host& host);
  // 0: no network; 1 or more: reachable. Called at start and on every change.
  void onNetworkChanged(int state);

  // --- shared with the engine's other managers ---
  // Created with the session and kept until it ends; never null.
  protocol::ChatClient* chatClient() const { return chatClient_.get(); }
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread() const { return callbackThread_; }
  std::shared_ptr<VQSemaphoreTracker> pingWaits() const { return pingWaits_; }
  // The last state given to onNetworkChanged (1 before the first).
  int networkType() const { return lastNetworkState_.load(); }

  // --- protocol::ConnectionListener (receive thread) ---
  void onConnect() override;
  void onDisConnect(int reason) override;
  void onPong() override;
  void onRedirect(const std::string& host, int port) override;

  // --- VQManagerBase ---
  // After logout: ends the receive loop and stops a pending reconnection.
  void onDestroy() override;

 private:
  std::shared_ptr<VQError> doLogin(const std::string& userName, const std::string& password, bool automatic);
  // Checks that need no lock; 0 when the login may go on.
  int checkLoginArguments(const std::string& userName, const std::string& password) const;
  // Token (login only) and server list; 0 when the login may go on.
  int prepareLogin(const std::string& userName, const std::string& password);
  void handleLog(int level, int area, const std::string& text) override;
  void handleLogLater(int level, int area, const std::function<std::string()>& compose) override;

  // --- connection work, all on the receive queue ---
  void doConnect();
  void doDisconnect();
  void connectTask();
  // One read step of receive loop `loop`, which posts the next step.
  void startReceive(uint64_t loop, bool first);
  void stopReceive();
  void postSetServer(const VQDNSManager::Host& host);
  void postCredentials(const std::string& userName, const std::string& token);

  // --- reconnect policy ---
  void scheduleReconnect(bool updateServer, bool updateToken);
  void delayReconnect(VQTimer::Callback callback);
  int64_t getDelayedTime();
  void doReconnect(bool updateToken);
  // Fetches a new token and hands it to the protocol client. On a refusal
  // (202, 204) the listeners hear it and the user is logged out.
  int renewToken();
  void stopReconnectTimer();

  void notifyStateChange(int code);
  void forEachListener(const std::function<void(VQConnectionListener*)>& call);
  void setLoginState(int state);
  void setConnectState(int state);
  // The state as the connection work last set it, for deciding that work.
  int recordedConnectState() const;
  std::string currentUser() const;
  void setCurrentUser(const std::string& userName);

  std::shared_ptr<VQConfigManager> configManager_;
  std::unique_ptr<protocol::ChatClient> chatClient_;
  VQSet<VQConnectionListener*> listeners_;

  std::mutex timerMutex_;  // guards the pointer; the timer has its own lock
  std::unique_ptr<VQTimer> reconnectTimer_;
  std::atomic<int> reconnectAttempt_{-1};

  std::shared_ptr<VQSemaphoreTracker> loginWaits_;
  std::shared_ptr<VQSemaphoreTracker> pingWaits_;
  std::atomic<bool> receiving_{false};
  // The receive loop the last connect started; read and written on the
  // receive queue only.
  uint64_t receiveLoop_ = 0;
  // Start of the current connection's wait for the login answer (ms).
  std::atomic<int64_t> connectWatchStartMs_{0};

  mutable std::recursive_mutex connectStateLock_;
  int connectState_ = kDisconnected;
  mutable std::recursive_mutex loginStateLock_;
  int loginState_ = kLoggedOut;
  mutable std::mutex userMutex_;
  std::string currentUser_;
  std::recursive_mutex operationLock_;

  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread_;
  // One worker: connect, disconnect and receive steps run one at a time, in
  // the order posted. A lone worker thread rather than a one-worker pool, so
  // a step may post the next one while the queue is being cleared.
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> receiveQueue_;
  std::atomic<int64_t> lastLoginTimeMs_{0};
  std::atomic<int> lastNetworkState_{1};
};

}  // namespace velquo
