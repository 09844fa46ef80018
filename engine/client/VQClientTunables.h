#pragma once
// VQClientTunables: every number and fixed text the client interface waits
// on or falls back to, in one place. The defaults are the design's values;
// tests and private deployments install a changed set before they start a
// client.
//
// Thread safety: current() returns a copy and set() may be called from any
// thread; a set installed later affects only later reads.

#include <string>

namespace vqsdk {

struct VQClientTunables {
  // Heartbeat: seconds between two pings while connected.
  double pingIntervalSeconds = 180.0;
  // Seconds after the return to the foreground before an expired background
  // task's connection is re-established.
  double foregroundReconnectDelaySeconds = 1.0;
  // Key of the earlier major version's stored password (AES-256, 32 bytes).
  // Used only to read that version's data.
  std::string legacyCredentialKey = "PembrokeQuiltDawnHarrowTellVexyK";

  static VQClientTunables current();
  static void set(const VQClientTunables& tunables);
  static void reset();
};

// Fixed names of the interface's files and keys.
namespace VQClientNames {
inline constexpr const char* kSdkVersion = "3.1.3";
inline constexpr const char* kWorkFolderName = "CorvaneSDK";
inline constexpr const char* kChatBufferFolder = "/chatbuffer";
inline constexpr const char* kAppDataFolder = "appdata";
inline constexpr const char* kThumbnailPrefix = "thumb_";
inline constexpr const char* kBackupExclusionAttribute = "user.com.apple.MobileBackup";
inline constexpr const char* kLegacyConfigFile = "/velquoDB/velquoConfig.plist";
inline constexpr const char* kUsernameKey = "vqUsername";
inline constexpr const char* kPasswordKey = "vqPassword";
inline constexpr const char* kAutoLoginKey = "vqAutoLogin";
inline constexpr const char* kReachabilityChangedNotification = "VQNetworkReachabilityChangedNotification";
}  // namespace VQClientNames

}  // namespace vqsdk
