#pragma once
// VQDeviceTokenBinder: keeps the device token the app got from the push
// service bound to the logged-in user's record on the messaging server,
// together with the push certificate name of the options. A new token is
// first registered as a device; a binding the server refuses is retried
// after 1-6 s, then 6-60 s, then every 60-600 s until it succeeds or the
// retries are reset (after a login, a new token, or logout). Only failures
// of the server call are retried; missing preconditions (no user, no
// certificate name) end the binding with an error.
//
// Stored values: "vqDeviceToken" (the last token the app handed in) and
// "vqRegistedDeviceToken" (the last token the server registered as a
// device), in the options' user defaults.
//
// Thread safety: every member may be called from any thread; one
// re-entrant lock serialises them. The retry timer fires on the main run
// loop and runs the binding on the global queue. Hold it by shared_ptr.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/client/VQError.h"
#include "engine/client/VQOptions.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

namespace velquo {
class VQChatClient;
}

namespace vqsdk {

namespace VQDeviceTokenKeys {
inline constexpr const char* kDeviceToken = "vqDeviceToken";
inline constexpr const char* kRegistedDeviceToken = "vqRegistedDeviceToken";
inline constexpr const char* kDeviceModel = "ios";
inline constexpr const char* kUnknownDevice = "Unknow";
inline constexpr const char* kApnsCertNameNull = "Apns cert name is NULL";
}  // namespace VQDeviceTokenKeys

class VQDeviceTokenBinder : public std::enable_shared_from_this<VQDeviceTokenBinder> {
 public:
  using UsernameSource = std::function<std::string()>;

  // Retry delays in seconds: base plus a uniform draw below the spread.
  static constexpr int kFirstRetryBaseSeconds = 1;
  static constexpr int kFirstRetrySpreadSeconds = 6;
  static constexpr int kSecondRetryBaseSeconds = 6;
  static constexpr int kSecondRetrySpreadSeconds = 55;
  static constexpr int kLaterRetryBaseSeconds = 60;
  static constexpr int kLaterRetrySpreadSeconds = 541;

  // `client` may be null (then every call answers error 1); `username`
  // tells the logged-in user ("" when none).
  VQDeviceTokenBinder(velquo::VQChatClient* client, std::shared_ptr<VQOptions> options, UsernameSource username);
  ~VQDeviceTokenBinder();
  VQDeviceTokenBinder(const VQDeviceTokenBinder&) = delete;
  VQDeviceTokenBinder& operator=(const VQDeviceTokenBinder&) = delete;

  // The app's new token: stored, registered as a device, then bound with
  // fresh retries. Nothing, or bytes without text, answers null.
  VQErrorPtr bindDeviceToken(const std::optional<foundation::Data>& deviceToken);
  // Binds the stored token to the user's record (null when already bound or
  // nothing is stored); a refused binding schedules a retry.
  VQErrorPtr bindStoredDeviceToken();
  // Clears the binding in the user's record; the stored tokens stay.
  VQErrorPtr unbindDeviceToken();
  // Registers a token as this device unless it was registered already.
  VQErrorPtr updateDeviceInfo(const std::string& token);
  // Retry count back to 0 and a pending retry dropped.
  void resetBindDeviceTokenRetryTime();
  // Forgets the binding and any pending retry (logout, forced logout).
  void clean();
  bool isBinded() const;
  // The delay of the next retry, in seconds; counts the retry.
  int getRebindDelayInterval();
  // Lower-case hexadecimal, two digits per byte.
  static std::string extractTokenFromRawData(const foundation::Data& data);
  // This installation's device id as UUID text; "Unknow" when none.
  static std::string deviceIdentifier(const std::string& appkey);

 private:
  void rebindDeviceTokenAfterDelay(int seconds);
  void dropRebindTimer();

  velquo::VQChatClient* client_;
  std::shared_ptr<VQOptions> options_;
  UsernameSource username_;
  mutable std::recursive_mutex deviceTokenLock_;
  int bindDeviceTokenRetryTime_ = 0;
  std::shared_ptr<foundation::Timer> rebindTimer_;
  bool deviceTokenBinded_ = false;
};

}  // namespace vqsdk
