#pragma once
// VQClientPush: the push settings part of VQClient. It keeps the user's
// VQPushOptions (made with default values on first read, dropped at logout),
// reads them from and writes them to the user's record on the messaging
// server, and keeps the ignored-group list of the user defaults in step with
// the record.
//
// Thread safety: every member may be called from any thread; the server
// calls block the caller for one REST request.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/client/VQError.h"
#include "engine/client/VQOptions.h"
#include "engine/client/VQPushOptions.h"

namespace velquo {
class VQChatClient;
}

namespace vqsdk {

class VQClientPush {
 public:
  using UsernameSource = std::function<std::string()>;

  // `client` may be null; `username` tells the logged-in user as typed.
  VQClientPush(velquo::VQChatClient* client, std::shared_ptr<VQOptions> options, UsernameSource username);

  std::shared_ptr<VQPushOptions> pushOptions();
  // The settings, also after an error (then set into `error` when given).
  std::shared_ptr<VQPushOptions> getPushOptionsFromServerWithError(VQErrorPtr* error);
  VQErrorPtr setApnsNickname(const std::string& nickname);
  VQErrorPtr updatePushOptionsToServer();
  // Forgets the settings (logout).
  void clean();

  // Applies the last record of a user-record reply to the settings and to
  // the ignored-group list; a reply without records changes nothing.
  void applyReply(const std::string& reply);

 private:
  bool isLoggedIn() const;
  // The settings when they were made already, else null.
  std::shared_ptr<VQPushOptions> existingOptions() const;

  velquo::VQChatClient* client_;
  std::shared_ptr<VQOptions> options_;
  UsernameSource username_;
  mutable std::mutex mutex_;
  std::shared_ptr<VQPushOptions> pushOptions_;
};

}  // namespace vqsdk
