#pragma once
// VQChatConfigs: the option set of the one engine instance: where it keeps
// its files, the application key, the platform it reports, the switches of
// the managers, and (VQChatPrivateConfigs) a fixed server deployment used in
// place of the server-list document.
//
// Thread safety: texts and numbers are written only before the engine is
// created. The switches may be changed by the client interface while engine
// threads read them, so they are atomic.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velquo {

// Fixed defaults shared by the engine's parts.
inline constexpr const char* kConfigFileName = "config.json";
inline constexpr const char* kDefaultSdkVersion = "3.1.1";
inline constexpr const char* kDefaultResource = "mobile";
inline constexpr const char* kDefaultChatDomain = "im.velquo.chat";
inline constexpr const char* kDefaultConferenceDomain = "conference.im.velquo.chat";

class VQChatPrivateConfigs {
 public:
  virtual ~VQChatPrivateConfigs() = default;

  // True: hosts come from the server-list document; false: the servers below.
  std::atomic<bool> enableDnsConfig{true};
  int32_t chatPort = -1;
  std::string chatServer;
  std::string restServer;
  std::string resolverServer;
  // Empty: the configuration manager answers kDefaultChatDomain.
  std::string chatDomain;
  // Empty: the configuration manager answers kDefaultConferenceDomain.
  std::string conferenceDomain;
};

class VQChatConfigs {
 public:
  VQChatConfigs(const std::string& resourcePath, const std::string& workPath, const std::string& appKey,
                int32_t msyncOption);
  virtual ~VQChatConfigs() = default;
  VQChatConfigs(const VQChatConfigs&) = delete;
  VQChatConfigs& operator=(const VQChatConfigs&) = delete;

  // Sets the engine log's level (0 lets debug lines through); the options
  // do not keep it.
  void setLogLevel(int level);

  std::string resourcePath;
  std::string workPath;
  // Empty: "velquoLog" inside the work directory.
  std::string logPath;
  // Empty: "appdata" inside the work directory.
  std::string appDataPath;
  // Organisation name, "#", application name.
  std::string appKey;
  int32_t msyncOption;
  int32_t osType = 2;
  std::string osVersion;
  // Empty: the configuration manager answers kDefaultSdkVersion.
  std::string sdkVersion;
  // Empty: the configuration manager answers kDefaultResource.
  std::string resource;
  std::unique_ptr<VQChatPrivateConfigs> privateConfigs = std::make_unique<VQChatPrivateConfigs>();
  // The one account whose command messages may run engine commands (log
  // upload, debug mode, server-list refresh); empty: none may.
  std::string engineCommandSender;

  std::atomic<bool> enableConsoleLog{false};
  std::atomic<bool> isSandboxMode{false};
  std::atomic<bool> isAutoAcceptFriendInvitation{false};
  std::atomic<bool> isAutoAcceptGroupInvitation{true};
  std::atomic<bool> enableDeliveryAck{false};
  std::atomic<bool> isDeleteMessagesWhenExitGroup{true};
  std::atomic<bool> isChatroomOwnerLeaveAllowed{true};
  std::atomic<bool> usingHttps{false};
  std::atomic<bool> isDeleteMessagesWhenExitChatRoom{true};
  std::atomic<bool> sortMessageByServerTime{false};
};

}  // namespace velquo
