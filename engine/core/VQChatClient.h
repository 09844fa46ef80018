#pragma once
// VQChatClient: the entry object of the messaging engine. The client
// interface creates exactly one from the options and reaches every other part
// of the engine through it: login, automatic login, logout and account
// creation, connection listeners, network changes, the connection and login
// state, the heartbeat and reconnection, the user token, and the REST calls on
// the user's record and devices. It only forwards, to its VQChatClientImpl or
// to the part that does the work.
//
// Thread safety: as VQChatClientImpl; the REST calls run synchronously on the
// caller's thread. Destroy the client only when no other thread uses it.

#include <memory>
#include <string>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQUserRestCalls.h"
#include "engine/core/VQChatClientImpl.h"
#include "engine/session/VQConnectionListener.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

// Told whenever the device's network reachability changes (0 none,
// above 0 reachable), and once at start.
class VQNetworkListener {
 public:
  virtual ~VQNetworkListener() = default;
  virtual void onNetworkChanged(int networkType) = 0;
};

class VQChatClient : public VQNetworkListener {
 public:
  // Builds the client and runs VQChatClientImpl::init with the options.
  static std::unique_ptr<VQChatClient> create(std::shared_ptr<VQChatConfigs> options);
  ~VQChatClient() override;
  VQChatClient(const VQChatClient&) = delete;
  VQChatClient& operator=(const VQChatClient&) = delete;

  std::shared_ptr<VQError> login(const std::string& userName, const std::string& password);
  std::shared_ptr<VQError> autoLogin(const std::string& userName, const std::string& password);
  void logout();
  std::shared_ptr<VQError> createAccount(const std::string& userName, const std::string& password);
  void addConnectionListener(VQConnectionListener* listener);
  void removeConnectionListener(VQConnectionListener* listener);

  std::shared_ptr<VQChatConfigs> getChatConfigs();
  VQLoginInfo& getLoginInfo();
  std::shared_ptr<VQDatabase> getDatabase();
  // The engine's one chat manager, made with the client.
  std::shared_ptr<VQChatManager> getChatManager();
  // The engine's group, chat-room and contact managers, made with the client.
  std::shared_ptr<VQGroupManager> getGroupManager();
  std::shared_ptr<VQChatroomManager> getChatroomManager();
  std::shared_ptr<VQContactManager> getContactManager();

  void onNetworkChanged(int networkType) override;
  bool isConnected();
  bool isLoggedIn();
  void reconnect();
  void sendPing();
  // Logged in: the configuration manager's token (renewed when old or
  // forced). Otherwise 201 and the token left as it was.
  std::shared_ptr<VQError> getUserToken(std::string& token, bool force);

  std::string getPushOptionsFromServer(VQError& error);
  std::string updatePushOptions(VQError& error, const VQHttpRequest::Body& attributes);
  void bindDeviceToken(const std::string& deviceToken, const std::string& notifierName, VQError& error);
  void updateDeviceInfo(const std::string& osVersion, const std::string& model, const std::string& sdkVersion,
                        const std::string& deviceUuid, const std::string& deviceToken, VQError& error);

 private:
  VQChatClient();
  VQUserRestCalls restCalls();

  std::unique_ptr<VQChatClientImpl> impl_;
};

}  // namespace velquo
