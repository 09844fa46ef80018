#pragma once
// VQManager: base of the interface's managers: the engine client they
// drive, the client's reachability (held, not read) and a weak reference
// back to the VQClient that made them.
//
// Thread safety: the fields are set at construction (sdkClient before the
// manager is handed out) and only read afterwards.

#include <memory>

#include "engine/client/VQError.h"
#include "engine/client/VQReachability.h"

namespace velquo {
class VQChatClient;
}

namespace vqsdk {

class VQClient;

class VQManager {
 public:
  VQManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability)
      : client_(client), reachability_(std::move(reachability)) {}
  virtual ~VQManager() = default;
  VQManager(const VQManager&) = delete;
  VQManager& operator=(const VQManager&) = delete;

  std::shared_ptr<VQClient> sdkClient() const { return sdkClient_.lock(); }
  void setSdkClient(std::weak_ptr<VQClient> client) { sdkClient_ = std::move(client); }

 protected:
  bool isLoggedIn() const;
  bool isConnected() const;
  // The error every manager answers with while no user is logged in.
  static VQErrorPtr userNotLoginError();
  velquo::VQChatClient* coreClient() const { return client_; }

 private:
  velquo::VQChatClient* client_;
  std::shared_ptr<VQReachability> reachability_;
  std::weak_ptr<VQClient> sdkClient_;
};

}  // namespace vqsdk
