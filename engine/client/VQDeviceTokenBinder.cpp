/*
 * Registers the app's push token as a device and binds it to the logged-in user on the server,
 * retrying refused bindings by timer. bindDeviceToken stores the token, registers it through
 * updateDeviceInfo and then calls bindStoredDeviceToken, which reads the token back from the user
 * defaults. The timer enters at that last call too, so first attempts and retries share one path.
 * The bound flag, the retry count and the timer are guarded by one recursive lock, which members
 * take again when they call each other.
 */
#include "engine/client/VQDeviceTokenBinder.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "engine/client/VQClientTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/core/VQChatClient.h"
#include "platform/foundation/DispatchQueue.h"

namespace vqsdk {

namespace {

constexpr const char* kMachineIdFile = "/etc/machine-id";
constexpr size_t kUuidBytes = 16;

VQErrorPtr notInitialized() {
  return VQError::errorWithDescription(VQErrorText::kNotInitialized, velquo::VQError::GENERAL_ERROR);
}

// 16 bytes as "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in upper case.
std::string uuidText(const unsigned char* bytes) {
  // Hyphens go before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits. The
  // buffer of 3 holds two digits and the terminator.
  std::string text;
  char digits[3];
  for (size_t i = 0; i < kUuidBytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

}  // namespace

VQDeviceTokenBinder::VQDeviceTokenBinder(velquo::VQChatClient* client, std::shared_ptr<VQOptions> options,
                                         UsernameSource username)
    : client_(client), options_(std::move(options)), username_(std::move(username)) {}

// Stops a pending timer; a callback already on its way finds the weak pointer expired and does
// nothing.
VQDeviceTokenBinder::~VQDeviceTokenBinder() { dropRebindTimer(); }

std::string VQDeviceTokenBinder::extractTokenFromRawData(const foundation::Data& data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * 2);
  for (const unsigned char byte : data) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

std::string VQDeviceTokenBinder::deviceIdentifier(const std::string& appkey) {
  // The machine's id is never sent as it is: like a vendor identifier, the
  // id is a digest of it and the application key.
  std::ifstream file(kMachineIdFile);
  std::string machineId;
  if (!file || !std::getline(file, machineId) || machineId.empty()) return VQDeviceTokenKeys::kUnknownDevice;
  const std::string input = machineId + "/" + appkey;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 gives 32 bytes, of which the first 16 form the id. The same machine and application
  // key always give the same id, while another key gives a different one.
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length < kUuidBytes) {
    return VQDeviceTokenKeys::kUnknownDevice;
  }
  return uuidText(digest.data());
}

VQErrorPtr VQDeviceTokenBinder::bindDeviceToken(const std::optional<foundation::Data>& deviceToken) {
  if (!deviceToken) return nullptr;
  const std::string token = extractTokenFromRawData(*deviceToken);
  if (token.empty()) return nullptr;
  // Saved before any server call, because later binds and retries take the token from here rather
  // than from an argument.
  options_->userDefaults()->setObject(token, VQDeviceTokenKeys::kDeviceToken);
  // A failed registration ends the call without a bind attempt, and so without scheduling a retry.
  if (auto error = updateDeviceInfo(token)) return error;
  resetBindDeviceTokenRetryTime();
  return bindStoredDeviceToken();
}

VQErrorPtr VQDeviceTokenBinder::updateDeviceInfo(const std::string& token) {
  std::lock_guard lock(deviceTokenLock_);
  if (client_ == nullptr) return notInitialized();
  const auto defaults = options_->userDefaults();
  if (token.empty() || token == defaults->stringForKey(VQDeviceTokenKeys::kRegistedDeviceToken)) return nullptr;
  // Cleared before the request, so that the bind that follows is not skipped as already done for
  // the previous token.
  deviceTokenBinded_ = false;
  const auto configs = client_->getChatConfigs();
  velquo::VQError error;
  client_->updateDeviceInfo(configs ? configs->osVersion : std::string(), VQDeviceTokenKeys::kDeviceModel,
                            VQClientNames::kSdkVersion, deviceIdentifier(options_->appkey()), token, error);
  if (auto failure = VQError::errorWithCoreError(&error)) return failure;
  // Written only after the server accepted the token; after a failure the next call with the same
  // token registers it again.
  defaults->setObject(token, VQDeviceTokenKeys::kRegistedDeviceToken);
  return nullptr;
}

VQErrorPtr VQDeviceTokenBinder::bindStoredDeviceToken() {
  std::lock_guard lock(deviceTokenLock_);
  if (client_ == nullptr) return notInitialized();
  if (deviceTokenBinded_) return nullptr;
  // Asked on each attempt, so a retry that fires after logout ends here with an error and
  // schedules nothing. The username source runs with the lock held.
  if (username_().empty()) return VQError::errorWithDescription(VQErrorText::kNotLogin, velquo::VQError::USER_NOT_LOGIN);
  if (options_->apnsCertName().empty()) {
    return VQError::errorWithDescription(VQDeviceTokenKeys::kApnsCertNameNull, velquo::VQError::USER_ILLEGAL_ARGUMENT);
  }
  const std::string token = options_->userDefaults()->stringForKey(VQDeviceTokenKeys::kDeviceToken);
  if (token.empty()) return nullptr;
  velquo::VQError error;
  client_->bindDeviceToken(token, options_->apnsCertName(), error);
  if (auto failure = VQError::errorWithCoreError(&error)) {
    // Taking the delay also raises the retry count, so each refusal in a row moves on to the next
    // delay range.
    rebindDeviceTokenAfterDelay(getRebindDelayInterval());
    return failure;
  }
  deviceTokenBinded_ = true;
  resetBindDeviceTokenRetryTime();
  return nullptr;
}

VQErrorPtr VQDeviceTokenBinder::unbindDeviceToken() {
  std::lock_guard lock(deviceTokenLock_);
  if (client_ == nullptr) return notInitialized();
  velquo::VQError error;
  // An empty token and certificate name clear the binding on the server. The flag below changes
  // only once that succeeded.
  client_->bindDeviceToken("", "", error);
  if (auto failure = VQError::errorWithCoreError(&error)) return failure;
  deviceTokenBinded_ = false;
  return nullptr;
}

int VQDeviceTokenBinder::getRebindDelayInterval() {
  std::lock_guard lock(deviceTokenLock_);
  // The count is read before it is raised: the first call sees 0 and draws 1 + 0..5 seconds, the
  // second 6 + 0..54, and later ones 60 + 0..540.
  const int retries = bindDeviceTokenRetryTime_++;
  if (retries == 0) return kFirstRetryBaseSeconds + velquo::VQUtils::random(kFirstRetrySpreadSeconds);
  if (retries == 1) return kSecondRetryBaseSeconds + velquo::VQUtils::random(kSecondRetrySpreadSeconds);
  return kLaterRetryBaseSeconds + velquo::VQUtils::random(kLaterRetrySpreadSeconds);
}

void VQDeviceTokenBinder::rebindDeviceTokenAfterDelay(int seconds) {
  std::lock_guard lock(deviceTokenLock_);
  // Dropping the old timer first keeps at most one retry pending.
  dropRebindTimer();
  // A weak pointer lets the binder be destroyed while a retry waits. It needs an owning
  // shared_ptr; without one it is empty and the retry does nothing.
  std::weak_ptr<VQDeviceTokenBinder> weak = weak_from_this();
  rebindTimer_ = foundation::Timer::scheduledTimerWithTimeInterval(seconds, false, [weak](foundation::Timer&) {
    // The bind waits for the server, so it is moved off the run loop that fires the timer.
    foundation::DispatchQueue::global()->async([weak] {
      // A failure schedules the next retry by itself.
      if (const auto self = weak.lock()) self->bindStoredDeviceToken();
    });
  });
}

void VQDeviceTokenBinder::resetBindDeviceTokenRetryTime() {
  std::lock_guard lock(deviceTokenLock_);
  bindDeviceTokenRetryTime_ = 0;
  dropRebindTimer();
}

void VQDeviceTokenBinder::clean() {
  // Held across both steps, so no other thread can bind between clearing the flag and dropping the
  // retry.
  std::lock_guard lock(deviceTokenLock_);
  deviceTokenBinded_ = false;
  resetBindDeviceTokenRetryTime();
}

bool VQDeviceTokenBinder::isBinded() const {
  std::lock_guard lock(deviceTokenLock_);
  return deviceTokenBinded_;
}

void VQDeviceTokenBinder::dropRebindTimer() {
  std::lock_guard lock(deviceTokenLock_);
  // Invalidated before the pointer is released, since letting go of this reference alone need not
  // stop a scheduled timer.
  if (rebindTimer_) rebindTimer_->invalidate();
  rebindTimer_.reset();
}

}  // namespace vqsdk
