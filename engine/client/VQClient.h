#pragma once
// VQClient: the app's one entry into the messaging engine. It starts the
// engine from a VQOptions, registers accounts, logs in and out (remembering
// the name and password for the automatic login at the next start), reports
// the login and connection state, hands out the chat and chat-room managers,
// turns connection events into VQClientDelegate calls, pings the server
// every 180 s while connected, and keeps the connection alive for a while
// in the background.
//
// Errors are VQError objects; success is null. Blocking operations run on
// the caller's thread; their async twins run them on the global queue and
// call their blocks there (never when the client is gone by then).
//
// The shared client follows the default route for reachability; a client
// made with its own source (a second engine, tests, the demo) follows that.
// Objects must be held by std::shared_ptr.
//
// Thread safety: every member may be called from any thread; the core
// client serialises login, automatic login and logout.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/client/VQClientDelegate.h"
#include "engine/client/VQConnectionListener.h"
#include "engine/client/VQError.h"
#include "engine/client/VQOptions.h"
#include "engine/client/VQReachability.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Reachability.h"

namespace velquo {
class VQChatClient;
}

namespace vqsdk {

class VQChatManager;
class VQClientPush;
class VQContactManager;
class VQGroupManager;
class VQDeviceTokenBinder;
class VQPushOptions;
class VQChatroomManager;

// The application's background tasks, as the platform layer offers them.
class VQBackgroundTaskHost {
 public:
  static constexpr uint64_t kInvalidBackgroundTask = 0;
  virtual ~VQBackgroundTaskHost() = default;
  // A new task id; `expiration` runs when the platform ends the task.
  virtual uint64_t beginBackgroundTask(std::function<void()> expiration) = 0;
  virtual void endBackgroundTask(uint64_t taskId) = 0;
};

class VQClient : public VQClientDelegate, public std::enable_shared_from_this<VQClient> {
 public:
  using SuccessBlock = std::function<void()>;
  using FailureBlock = std::function<void(VQErrorPtr)>;

  static std::shared_ptr<VQClient> sharedClient();

  explicit VQClient(std::shared_ptr<net::ReachabilitySource> reachabilitySource = nullptr);
  ~VQClient() override;
  VQClient(const VQClient&) = delete;
  VQClient& operator=(const VQClient&) = delete;

  // 100 for an empty or malformed key. A second start keeps the first
  // engine and answers null.
  VQErrorPtr initializeSDKWithOptions(const std::shared_ptr<VQOptions>& options);
  VQErrorPtr registerWithUsername(const std::string& username, const std::string& password);
  VQErrorPtr loginWithUsername(const std::string& username, const std::string& password);
  VQErrorPtr logout(bool unbindDeviceToken);
  // The user's token; nothing without an engine or when it fails.
  std::optional<std::string> getUserToken(bool force);

  void asyncRegisterWithUsername(const std::string& username, const std::string& password, SuccessBlock success,
                                 FailureBlock failure);
  void asyncLoginWithUsername(const std::string& username, const std::string& password, SuccessBlock success,
                              FailureBlock failure);
  void asyncLogout(bool unbindDeviceToken, SuccessBlock success, FailureBlock failure);

  // Held weakly; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQClientDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  void removeDelegate(const VQClientDelegate* delegate);

  static std::string version();
  // The logged-in (or auto-logging-in) user as typed, trimmed; "" when none.
  std::string currentUsername() const;
  std::shared_ptr<VQOptions> options() const;
  // Null before the engine is started; the same object afterwards.
  std::shared_ptr<VQChatManager> chatManager();
  std::shared_ptr<VQChatroomManager> roomManager();
  // Made on first read (VQClientSocialMethods.cpp); null before the engine
  // is started.
  std::shared_ptr<VQGroupManager> groupManager();
  std::shared_ptr<VQContactManager> contactManager();
  bool isAutoLogin() const;
  bool isLoggedIn() const;
  bool isConnected() const;

  void applicationDidEnterBackground(VQBackgroundTaskHost& application);
  void applicationWillEnterForeground(VQBackgroundTaskHost& application);

  // --- VQClientDelegate: the client's own handling of connection events ---
  void didConnectionStateChanged(int state) override;
  void didLoginFromOtherDevice() override;
  void didRemovedFromServer() override;

  // Network type handed to the engine for a reachability status: 0 none,
  // 2 Wi-Fi, 3 any other.
  static int translateNetworkType(int status);

  // --- Push options, device token, log upload, data migration
  // (VQClientPushMethods.cpp) ---
  using PushOptionsBlock = std::function<void(std::shared_ptr<VQPushOptions>)>;
  // Made with default values on first read; null before the engine starts.
  std::shared_ptr<VQPushOptions> pushOptions();
  // The platform's device-token bytes: registered as this device, then
  // bound to the user's record (refusals are retried on a growing delay).
  VQErrorPtr bindDeviceToken(const std::optional<foundation::Data>& deviceToken);
  // The settings, also after an error (then set into `error` when given).
  std::shared_ptr<VQPushOptions> getPushOptionsFromServerWithError(VQErrorPtr* error = nullptr);
  VQErrorPtr setApnsNickname(const std::string& nickname);
  VQErrorPtr updatePushOptionsToServer();
  // Uploads the engine's log on the caller's thread; 201 when logged out,
  // else the upload's outcome (null once the log is uploaded and registered).
  VQErrorPtr uploadLogToServer();
  void asyncBindDeviceToken(const std::optional<foundation::Data>& deviceToken, SuccessBlock success,
                            FailureBlock failure);
  void asyncSetApnsNickname(const std::string& nickname, SuccessBlock success, FailureBlock failure);
  void asyncUploadLogToServer(SuccessBlock success, FailureBlock failure);
  void asyncGetPushOptionsFromServer(PushOptionsBlock success, FailureBlock failure);
  // Carries the logged-in user's store of the engine's earlier major version
  // into the engine store (VQDataMigration). False without an engine or a
  // logged-in user; true otherwise, whatever was carried.
  bool dataMigrationTo3();

 private:
  VQErrorPtr checkCredentials(std::string& username, std::string& password) const;
  void reachabilityChanged();
  void autoLogin();
  void cleanClientInfo();
  VQErrorPtr unbindDeviceToken();
  void beginPingTimer();
  void stopPingTimer();
  void sendPing();
  void setCurrentUsername(const std::string& name);
  void storeCredentials(const std::string& username, const std::string& password);
  // Posts `operation` to the global queue holding this client weakly.
  void runAsync(std::function<VQErrorPtr(VQClient&)> operation, SuccessBlock success, FailureBlock failure);
  // Push and device-token parts (VQClientPushMethods.cpp).
  void makePushParts();
  void bindDeviceTokenAfterLogin();
  void cleanPushParts();
  // Unregisters the group and contact adapters and lets the managers go.
  void releaseSocialManagers();

  std::unique_ptr<velquo::VQChatClient> chatClient_;
  std::shared_ptr<velquo::VQChatConfigs> chatConfigs_;
  std::unique_ptr<VQConnectionListener> connectListener_;
  std::shared_ptr<VQReachability> reachability_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> reachabilityObserver_;
  std::shared_ptr<VQOptions> options_;
  std::mutex pingTimerLock_;
  std::shared_ptr<foundation::Timer> pingTimer_;
  std::atomic<uint64_t> backgroundTaskId_{VQBackgroundTaskHost::kInvalidBackgroundTask};
  std::shared_ptr<VQClientPush> push_;
  std::shared_ptr<VQDeviceTokenBinder> deviceTokens_;
  mutable std::mutex stateLock_;  // the user name and the managers
  std::shared_ptr<VQChatManager> chatManager_;
  std::shared_ptr<VQChatroomManager> roomManager_;
  std::shared_ptr<VQGroupManager> groupManager_;
  std::shared_ptr<VQContactManager> contactManager_;
  std::string currentUsername_;
};

}  // namespace vqsdk
