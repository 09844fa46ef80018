#pragma once
// JSPatchManager: ties the script hot-patch client into the app. Once
// started, each time the app becomes active it starts the client with the
// app's key and asks it to synchronise. The client is a simulation that
// downloads and runs nothing (platform/services).
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/services/reporting/HotPatchClient.h"

class JSPatchManager {
 public:
  // The one manager, created on first use (SharedInstance) with a client of
  // its own and the key from ServiceClientSettings.
  static std::shared_ptr<JSPatchManager> sharedInstance();
  // Subscribes the shared manager to the app's activations, for the app's
  // life; later calls do nothing more.
  static void startInit();

  JSPatchManager();
  JSPatchManager(std::shared_ptr<services::HotPatchClient> client, std::string appKey);
  ~JSPatchManager();
  JSPatchManager(const JSPatchManager&) = delete;
  JSPatchManager& operator=(const JSPatchManager&) = delete;

  const std::shared_ptr<services::HotPatchClient>& client() const { return client_; }

 private:
  void observeActivations();

  std::shared_ptr<services::HotPatchClient> client_;
  const std::string appKey_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> activationObserver_;
};
