#pragma once
// VQOptions: what the app chooses before the engine starts: the application
// key, the push certificate name, the engine switches, the log level, the
// work folder and, for a private deployment, the servers to use instead of
// the engine's server list. Once a client has started the engine it hands
// the engine's options back (setClientConfigs), and the setters marked below
// then also change the running engine.
//
// The object owns the persisted auto-login switch ("vqAutoLogin"; switching
// it off also forgets the stored "vqUsername" and "vqPassword"), and when it
// is made it carries over, once, the options file of the engine's earlier
// major version.
//
// Stored values live in the user-defaults store given at construction (the
// standard one by default), whose file is private to the user (mode 0600).
//
// Thread safety: the switches may be read and changed from any thread; the
// texts (work path, servers, certificate name, engine-command sender) are
// set before the engine starts.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/UserDefaults.h"

namespace velquo {
class VQChatConfigs;
}  // namespace velquo

namespace vqsdk {

class VQOptions {
 public:
  // Empty key: null. Otherwise the one shared options object, made by the
  // first such call with that key; later calls return it whatever key they
  // pass.
  static std::shared_ptr<VQOptions> optionsWithAppkey(const std::string& appkey);
  // The shared options object, or null before optionsWithAppkey made it.
  static std::shared_ptr<VQOptions> sharedOptions();

  // An options object of its own (a second engine in one process); null
  // defaults mean the standard user defaults.
  explicit VQOptions(const std::string& appkey, std::shared_ptr<foundation::UserDefaults> defaults = nullptr);
  VQOptions(const VQOptions&) = delete;
  VQOptions& operator=(const VQOptions&) = delete;

  const std::string& appkey() const { return appkey_; }
  void setupAppkey(const std::string& appkey) { appkey_ = appkey; }
  const std::string& apnsCertName() const { return apnsCertName_; }
  void setApnsCertName(const std::string& name) { apnsCertName_ = name; }

  // Switches that also reach the running engine.
  bool enableConsoleLog() const { return enableConsoleLog_; }
  void setEnableConsoleLog(bool value);
  int logLevel() const { return logLevel_; }
  void setLogLevel(int level);
  bool usingHttps() const { return usingHttps_; }
  void setUsingHttps(bool value);
  bool isDeleteMessagesWhenExitGroup() const { return isDeleteMessagesWhenExitGroup_; }
  void setIsDeleteMessagesWhenExitGroup(bool value);
  bool isDeleteMessagesWhenExitChatRoom() const { return isDeleteMessagesWhenExitChatRoom_; }
  void setIsDeleteMessagesWhenExitChatRoom(bool value);
  bool isChatroomOwnerLeaveAllowed() const { return isChatroomOwnerLeaveAllowed_; }
  void setIsChatroomOwnerLeaveAllowed(bool value);
  bool isAutoAcceptGroupInvitation() const { return isAutoAcceptGroupInvitation_; }
  void setIsAutoAcceptGroupInvitation(bool value);
  bool isAutoAcceptFriendInvitation() const { return isAutoAcceptFriendInvitation_; }
  void setIsAutoAcceptFriendInvitation(bool value);
  bool enableDeliveryAck() const { return enableDeliveryAck_; }
  void setEnableDeliveryAck(bool value);
  bool sortMessageByServerTime() const { return sortByServerTime_; }
  void setSortMessageByServerTime(bool value);

  // Read only when the engine starts.
  bool isSandboxMode() const { return isSandboxMode_; }
  void setIsSandboxMode(bool value) { isSandboxMode_ = value; }

  // Persisted: YES by default, else the stored "vqAutoLogin". NO also
  // removes the stored user name and password.
  bool isAutoLogin() const;
  void setIsAutoLogin(bool value);

  // The one account whose command messages may upload the engine's log,
  // switch its debug mode or refresh its server list; empty (the default):
  // none may. Read only when the engine starts.
  const std::string& engineCommandSender() const { return engineCommandSender_; }
  void setEngineCommandSender(const std::string& userName) { engineCommandSender_ = userName; }

  // Private deployment: read only when the engine starts.
  bool enableDnsConfig() const { return enableDnsConfig_; }
  void setEnableDnsConfig(bool value) { enableDnsConfig_ = value; }
  int chatPort() const { return chatPort_; }
  void setChatPort(int port) { chatPort_ = port; }
  const std::string& chatServer() const { return chatServer_; }
  void setChatServer(const std::string& server) { chatServer_ = server; }
  const std::string& restServer() const { return restServer_; }
  void setRestServer(const std::string& server) { restServer_ = server; }

  // The work folder: by default Documents/CorvaneSDK, made (and excluded
  // from backups) on first read; a folder set here is returned as it is.
  std::string workPath();
  void setWorkPath(const std::string& path);

  std::shared_ptr<velquo::VQChatConfigs> clientConfigs() const;
  void setClientConfigs(std::shared_ptr<velquo::VQChatConfigs> configs);

  // The store the login state lives in.
  std::shared_ptr<foundation::UserDefaults> userDefaults() const;

  // Carries the earlier major version's options file over (auto-login
  // switch, user name, decrypted password) and deletes it.
  void configMigrationTo3();

 private:
  // Runs `change` on the running engine's options, when there are any.
  template <typename Change>
  void applyToEngine(Change change);

  std::string appkey_;
  std::string apnsCertName_;
  std::shared_ptr<foundation::UserDefaults> defaults_;
  mutable std::mutex lock_;  // the auto-login switch, the work path and the engine options
  std::string workPath_;
  bool isAutoLogin_ = true;
  std::shared_ptr<velquo::VQChatConfigs> clientConfigs_;
  std::atomic<bool> enableDnsConfig_{true};
  std::atomic<int> chatPort_{-1};
  std::string chatServer_;
  std::string restServer_;
  std::string engineCommandSender_;
  std::atomic<bool> sortByServerTime_{false};
  std::atomic<bool> enableConsoleLog_{false};
  std::atomic<bool> usingHttps_{true};
  std::atomic<bool> isSandboxMode_{false};
  std::atomic<bool> isDeleteMessagesWhenExitGroup_{true};
  std::atomic<bool> isDeleteMessagesWhenExitChatRoom_{true};
  std::atomic<bool> isChatroomOwnerLeaveAllowed_{true};
  std::atomic<bool> isAutoAcceptGroupInvitation_{true};
  std::atomic<bool> isAutoAcceptFriendInvitation_{false};
  std::atomic<bool> enableDeliveryAck_{false};
  std::atomic<int> logLevel_{0};
};

}  // namespace vqsdk
