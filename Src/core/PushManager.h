#pragma once
// PushManager: the push router. It registers the app with the push service
// at launch, hands the service client the device token and every remote
// notification, binds the same token to the logged-in account at the
// messaging service, sets the service's tags and alias after a follow,
// clears the icon's badge whenever the app becomes active, and opens the
// navigation target of a notification the user opened.
//
// A payload opens its target only when it carries "goToType"; a payload
// that arrives while the app is active opens nothing. An opened push routes
// kRouteDelay later, unless the person made a route meanwhile (goToVC's
// route tickets: a link, another push, the room's ✕).
//
// Thread safety: main thread only; the device-token binding runs on the
// global queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Src/core/data/OpenTargetReader.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/services/push/PushServiceClient.h"

namespace vqsdk {
class VQClient;
}

class PushManager : public std::enable_shared_from_this<PushManager> {
 public:
  // Badge, sound and alert.
  static constexpr std::uint32_t kNotificationTypes = 7;
  // Delay before a payload opened from outside the app is routed.
  static constexpr double kRouteDelay = 0.5;
  static constexpr const char* kAliasDateFormat = "yyyyMMdd";
  // The platform's launch-options key of a remote notification payload.
  static constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
  static constexpr const char* kGoToTypeKey = travel::OpenTargetReader::kGoToTypeKey;
  static constexpr const char* kGoToIdOrURLKey = travel::OpenTargetReader::kGoToIdOrURLKey;

  // The one router, created on first use (SharedInstance) with a push client
  // of its own, the shared messaging client and the key from
  // ServiceClientSettings.
  static std::shared_ptr<PushManager> sharedInstance();

  PushManager();
  PushManager(std::shared_ptr<services::PushServiceClient> client, std::shared_ptr<vqsdk::VQClient> messagingClient,
              std::string appKey);
  ~PushManager();
  PushManager(const PushManager&) = delete;
  PushManager& operator=(const PushManager&) = delete;

  void setUpWithOptions(const foundation::Value& launchOptions);
  // `tags`: an array of texts; today's date is the alias.
  void handleThePushTag(const foundation::Value& tags);
  void tagsAliasCallback(std::int32_t resultCode, const services::PushServiceClient::TagSet& tags,
                         const std::string& alias);
  void handleWhenGetJPushRemoteNotification(const foundation::Value& payload);
  void handleWhenDidReceiveRemoteNotification(const foundation::Value& payload);
  void handleWhenDidReceiveLocalNotification(const foundation::Value& notification);
  void handleWhenDidRegisterForRemoteNotificationsWithDeviceToken(const foundation::Data& deviceToken);
  void handleWhenDidFailToRegisterForRemoteNotificationsWithError(const std::string& error);

  const std::shared_ptr<services::PushServiceClient>& client() const { return client_; }

 private:
  void routeLater(const foundation::Value& payload);

  std::shared_ptr<services::PushServiceClient> client_;
  std::shared_ptr<vqsdk::VQClient> messagingClient_;
  const std::string appKey_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> activationObserver_;
  foundation::Lifeline lifeline_;  // the delayed routes and push-service callbacks
};
