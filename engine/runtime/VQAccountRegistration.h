#pragma once
// VQAccountRegistration: registers a new user of the messaging service over
// REST ("<base>/users"), independent of any login. The session manager's
// createAccount forwards here. The password is sent in the request body only
// and never logged.
//
// Thread safety: createAccount runs synchronously on the caller's thread and
// may be called from any thread at any time.

#include <memory>
#include <string>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"

namespace velquo {

class VQAccountRegistration {
 public:
  // The first request and one retry (socket not ready, or the next host).
  static constexpr int kAttempts = 2;

  explicit VQAccountRegistration(std::shared_ptr<VQConfigManager> configManager);

  // The user name is lower-cased and trimmed first; error 0 on success.
  std::shared_ptr<VQError> createAccount(const std::string& userName, const std::string& password);

 private:
  std::shared_ptr<VQConfigManager> configManager_;
};

}  // namespace velquo
