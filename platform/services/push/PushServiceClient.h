#pragma once
// PushServiceClient: a simulation of the push-notification service client.
// It accepts the calls the app makes, in their order of use (register the
// notification types, start with an application key, register the device
// token, hand over a received payload, set tags and alias), records them for
// tests to read, and answers the tags-and-alias request on the main queue
// with the result code a test scripted (0 by default). It talks to no server.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace services {

class PushServiceClient {
 public:
  using TagSet = std::optional<std::set<std::string>>;  // nullopt: no tag set passed
  // (result code, tags, alias) as the service answers a tags-and-alias request.
  using TagsAliasCallback = std::function<void(std::int32_t resultCode, const TagSet& tags, const std::string& alias)>;

  struct Setup {
    foundation::Value launchOptions;
    std::string appKey;
    std::optional<std::string> channel;
    bool apsForProduction = false;
  };
  struct TagsAndAlias {
    TagSet tags;
    std::string alias;
  };

  void registerForRemoteNotificationTypes(std::uint32_t types, const foundation::Value& categories);
  void setupWithOption(const foundation::Value& launchOptions, const std::string& appKey,
                       const std::optional<std::string>& channel, bool apsForProduction);
  void registerDeviceToken(const foundation::Data& deviceToken);
  void handleRemoteNotification(const foundation::Value& payload);
  void setTags(const TagSet& tags, const std::string& alias, TagsAliasCallback callback);

  // Scripting: the result code of the following tags-and-alias answers.
  void setTagsResultCode(std::int32_t code);

  // What the app asked, in order.
  std::optional<std::uint32_t> registeredTypes() const;
  std::optional<Setup> setup() const;
  std::vector<foundation::Data> deviceTokens() const;
  std::vector<foundation::Value> handledNotifications() const;
  std::vector<TagsAndAlias> tagsAndAliasRequests() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::uint32_t> registeredTypes_;
  std::optional<Setup> setup_;
  std::vector<foundation::Data> deviceTokens_;
  std::vector<foundation::Value> notifications_;
  std::vector<TagsAndAlias> tagsRequests_;
  std::int32_t tagsResultCode_ = 0;
};

}  // namespace services
