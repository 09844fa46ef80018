/*
 * Hooks a hot-patch client to the app's did-become-active notification: subscribing sends the
 * client nothing, and each later notification starts it with the stored key and then syncs it.
 */
#include "Src/core/JSPatchManager.h"

#include "Src/core/ServiceClientSettings.h"
#include "Src/core/SharedInstance.h"
#include "platform/uikit/UIApplication.h"

std::shared_ptr<JSPatchManager> JSPatchManager::sharedInstance() { return SharedInstance<JSPatchManager>::get(); }

void JSPatchManager::startInit() { sharedInstance()->observeActivations(); }

JSPatchManager::JSPatchManager()
    : JSPatchManager(std::make_shared<services::HotPatchClient>(),
                     ServiceClientSettings::fromEnvironment().hotPatchAppKey) {}

JSPatchManager::JSPatchManager(std::shared_ptr<services::HotPatchClient> client, std::string appKey)
    : client_(std::move(client)), appKey_(std::move(appKey)) {}

JSPatchManager::~JSPatchManager() {
  // The token is null when observeActivations never ran, and then there is nothing to remove.
  if (activationObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(activationObserver_);
}

void JSPatchManager::observeActivations() {
  // The token doubles as the subscribed flag: a second observer would start and sync the client
  // twice per activation.
  if (activationObserver_) return;
  // Removed in the destructor, so the observer never outlives the manager.
  activationObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidBecomeActiveNotification, nullptr, nullptr, [this](const foundation::Notification&) {
        client_->startWithAppKey(appKey_);
        client_->sync();
      });
}
