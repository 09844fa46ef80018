/*
 * Links the push service, the messaging service and the app's navigation. A payload is routed from
 * two places: the launch options, and a notification received while the app isn't active. Both go
 * through routeLater, which takes a route ticket, waits, and passes the payload on only if that
 * ticket is still the last one. The push client, for its part, gets every received notification,
 * whatever state the app is in.
 */
#include "Src/core/PushManager.h"

#include "Src/core/ServiceClientSettings.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/data/OpenTargetReader.h"
#include "Src/core/data/ValueReading.h"
#include "Src/core/goToVC.h"
#include "engine/client/VQClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"

std::shared_ptr<PushManager> PushManager::sharedInstance() { return SharedInstance<PushManager>::get(); }

PushManager::PushManager()
    : PushManager(std::make_shared<services::PushServiceClient>(), vqsdk::VQClient::sharedClient(),
                  ServiceClientSettings::fromEnvironment().pushAppKey) {}

PushManager::PushManager(std::shared_ptr<services::PushServiceClient> client,
                         std::shared_ptr<vqsdk::VQClient> messagingClient, std::string appKey)
    : client_(std::move(client)), messagingClient_(std::move(messagingClient)), appKey_(std::move(appKey)) {
  // The block captures nothing of the router, since the badge belongs to the application object.
  activationObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
      [](const foundation::Notification&) { uikit::UIApplication::sharedApplication().setApplicationIconBadgeNumber(0); });
}

PushManager::~PushManager() { foundation::NotificationCenter::defaultCenter().removeObserver(activationObserver_); }

void PushManager::setUpWithOptions(const foundation::Value& launchOptions) {
  client_->registerForRemoteNotificationTypes(kNotificationTypes, foundation::Value());
  client_->setupWithOption(launchOptions, appKey_, std::nullopt, true);
  const foundation::Value& payload = launchOptions[kLaunchOptionsRemoteNotificationKey];
  // A launch that no push caused carries no payload here, and only a dictionary goes on to
  // routing.
  if (payload.isDictionary()) routeLater(payload);
}

void PushManager::routeLater(const foundation::Value& payload) {
  // The person opened the push now: a route made after it wins.
  const std::uint64_t ticket = goToVC::sharedInstance()->takeRouteTicket();
  // The ticket is taken before the wait and compared after it: if this payload holds ticket 5 and
  // a link takes 6 within the 0.5 s, 5 is no longer the last and the payload is dropped.
  lifeline_.after(this, kRouteDelay, [this, payload, ticket] {
    if (goToVC::sharedInstance()->isLastRouteTicket(ticket)) handleWhenGetJPushRemoteNotification(payload);
  });
}

void PushManager::handleThePushTag(const foundation::Value& tags) {
  const std::string alias = foundation::DateFormatter(kAliasDateFormat).stringFromDate(foundation::Clock::current());
  services::PushServiceClient::TagSet tagSet;
  // With no tags, tagSet stays without a value, which the client receives as something other than
  // an empty set.
  if (tags.count() > 0) {
    tagSet.emplace();
    for (const foundation::Value& tag : tags.arrayValue()) tagSet->insert(ValueReading::text(tag));
  }
  client_->setTags(tagSet, alias,
                   lifeline_.bind(this, [this](std::int32_t code, const services::PushServiceClient::TagSet& set,
                                               const std::string& name) { tagsAliasCallback(code, set, name); }));
}

void PushManager::tagsAliasCallback(std::int32_t, const services::PushServiceClient::TagSet&, const std::string&) {}

void PushManager::handleWhenGetJPushRemoteNotification(const foundation::Value& payload) {
  // A payload in which the reader finds no target opens nothing.
  if (const auto target = travel::OpenTargetReader::readPushPayload(payload, goToVC::kWebPageType)) {
    goToVC::sharedInstance()->goToADSomewhereFromOutside(*target);
  }
}

void PushManager::handleWhenDidReceiveRemoteNotification(const foundation::Value& payload) {
  client_->handleRemoteNotification(payload);
  // The state is tested on receipt and not after the delay: a tapped notification brings the app
  // to the front, so by the end of the delay the app may be active and a later test would drop the
  // route.
  if (uikit::UIApplication::sharedApplication().applicationState() != uikit::UIApplicationState::Active) {
    routeLater(payload);
  }
}

void PushManager::handleWhenDidReceiveLocalNotification(const foundation::Value&) {}

void PushManager::handleWhenDidRegisterForRemoteNotificationsWithDeviceToken(const foundation::Data& deviceToken) {
  client_->registerDeviceToken(deviceToken);
  // Without a messaging client, only the push service learns the token.
  if (!messagingClient_) return;
  // The block owns a reference to the client and a copy of the token, and doesn't capture this, so
  // it can still run after the router is gone.
  foundation::DispatchQueue::global()->async(
      [client = messagingClient_, deviceToken] { client->bindDeviceToken(deviceToken); });
}

void PushManager::handleWhenDidFailToRegisterForRemoteNotificationsWithError(const std::string&) {}
