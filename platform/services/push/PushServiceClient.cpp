/*
 * Keeps what the app passes in under one mutex and hands it back to tests as copies, so a list
 * already read does not change when more calls arrive. The types, the setup and the result code
 * hold the latest call, while tokens, payloads and tag requests are appended in call order. Only
 * setTags answers its caller, through the main queue.
 */
#include "platform/services/push/PushServiceClient.h"

#include "platform/foundation/DispatchQueue.h"

namespace services {

void PushServiceClient::registerForRemoteNotificationTypes(std::uint32_t types, const foundation::Value&) {
  std::lock_guard lock(mutex_);
  registeredTypes_ = types;
}

void PushServiceClient::setupWithOption(const foundation::Value& launchOptions, const std::string& appKey,
                                        const std::optional<std::string>& channel, bool apsForProduction) {
  std::lock_guard lock(mutex_);
  setup_ = Setup{launchOptions, appKey, channel, apsForProduction};
}

void PushServiceClient::registerDeviceToken(const foundation::Data& deviceToken) {
  std::lock_guard lock(mutex_);
  deviceTokens_.push_back(deviceToken);
}

void PushServiceClient::handleRemoteNotification(const foundation::Value& payload) {
  std::lock_guard lock(mutex_);
  notifications_.push_back(payload);
}

void PushServiceClient::setTags(const TagSet& tags, const std::string& alias, TagsAliasCallback callback) {
  std::int32_t code;
  {
    std::lock_guard lock(mutex_);
    tagsRequests_.push_back({tags, alias});
    // The code is read under the same lock that records the request, so a setTagsResultCode made
    // afterwards leaves this answer as it was.
    code = tagsResultCode_;
  }
  // Without a callback the request is still recorded, but no answer is queued.
  if (!callback) return;
  // The lambda owns copies of tags and alias because the caller's references may be gone when the
  // queue runs it.
  foundation::DispatchQueue::main()->async(
      [callback = std::move(callback), code, tags, alias] { callback(code, tags, alias); });
}

void PushServiceClient::setTagsResultCode(std::int32_t code) {
  std::lock_guard lock(mutex_);
  tagsResultCode_ = code;
}

std::optional<std::uint32_t> PushServiceClient::registeredTypes() const {
  std::lock_guard lock(mutex_);
  return registeredTypes_;
}

std::optional<PushServiceClient::Setup> PushServiceClient::setup() const {
  std::lock_guard lock(mutex_);
  return setup_;
}

std::vector<foundation::Data> PushServiceClient::deviceTokens() const {
  std::lock_guard lock(mutex_);
  return deviceTokens_;
}

std::vector<foundation::Value> PushServiceClient::handledNotifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<PushServiceClient::TagsAndAlias> PushServiceClient::tagsAndAliasRequests() const {
  std::lock_guard lock(mutex_);
  return tagsRequests_;
}

}  // namespace services
