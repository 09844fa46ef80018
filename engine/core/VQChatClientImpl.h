#pragma once
// VQChatClientImpl: builds the engine's parts in a fixed order (paths, log,
// database, configuration manager, session manager, then the managers), wires
// them to each other, and runs login, automatic login and logout across all
// of them. The per-user hooks of the managers (onInit after a successful
// login, onDestroy at logout) run in the order the managers were added.
//
// A user name comes from outside: it is lower-cased and trimmed, and only a
// name made of ASCII letters, digits, "-", "." and "_" without ".." ever
// names a database file.
//
// Thread safety: login, automatic login and logout are serialised by the
// operation lock (a second call waits for the first); the other operations
// rely on the session manager's own locks. Destroy the object only when no
// other thread uses it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/session/VQSessionManager.h"
#include "engine/social/VQChatroomManager.h"
#include "engine/social/VQContactManager.h"
#include "engine/social/VQGroupManager.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

class VQChatClientImpl {
 public:
  VQChatClientImpl() = default;
  virtual ~VQChatClientImpl();
  VQChatClientImpl(const VQChatClientImpl&) = delete;
  VQChatClientImpl& operator=(const VQChatClientImpl&) = delete;

  virtual std::shared_ptr<VQError> login(const std::string& userName, const std::string& password);
  virtual std::shared_ptr<VQError> autoLogin(const std::string& userName, const std::string& password);
  virtual void logout();
  virtual void addConnectionListener(VQConnectionListener* listener);
  virtual void removeConnectionListener(VQConnectionListener* listener);
  virtual std::shared_ptr<VQError> createAccount(const std::string& userName, const std::string& password);
  virtual std::shared_ptr<VQChatConfigs> getChatConfigs();
  virtual void onNetworkChanged(int networkType);

  // Called once, by VQChatClient::create.
  void init(std::shared_ptr<VQChatConfigs> options);

  // The user name as the engine keeps it: lower-cased, then trimmed.
  static std::string normalizedUserName(const std::string& userName);
  // True for a normalised name that may name the user's database file.
  static bool isAcceptedUserName(const std::string& userName);

  std::shared_ptr<VQSessionManager> sessionManager() const { return sessionManager_; }
  std::shared_ptr<VQDatabase> database() const { return database_; }
  std::shared_ptr<VQConfigManager> configManager() const { return configManager_; }
  // Made by init, a connection listener of the session and a manager with
  // per-user hooks; the group and chat-room managers are wired to it by
  // whoever makes them (setGroupManager, updateChatroomCache).
  std::shared_ptr<VQChatManager> chatManager() const { return chatManager_; }
  // Made by init after the chat manager and wired to it and the session.
  std::shared_ptr<VQGroupManager> groupManager() const { return groupManager_; }
  std::shared_ptr<VQChatroomManager> chatroomManager() const { return chatroomManager_; }
  std::shared_ptr<VQContactManager> contactManager() const { return contactManager_; }

 private:
  using SessionLogin = std::shared_ptr<VQError> (VQSessionManager::*)(const std::string&, const std::string&);
  // The group, chat-room and contact managers over the session, the store
  // and the chat manager.
  void initSocialManagers();
  // Steps shared by login and automatic login.
  std::shared_ptr<VQError> loginWith(SessionLogin sessionLogin, const std::string& userName,
                                     const std::string& password);

  // The managers with per-user state, in the order of their hooks.
  std::vector<VQManagerBase*> managers_;
  std::shared_ptr<VQSessionManager> sessionManager_;
  std::shared_ptr<VQDatabase> database_;
  std::shared_ptr<VQConfigManager> configManager_;
  std::shared_ptr<VQChatManager> chatManager_;
  std::shared_ptr<VQGroupManager> groupManager_;
  std::shared_ptr<VQChatroomManager> chatroomManager_;
  std::shared_ptr<VQContactManager> contactManager_;
  std::recursive_mutex operationLock_;
};

}  // namespace velquo
