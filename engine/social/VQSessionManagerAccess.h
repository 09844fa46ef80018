#pragma once
// VQSessionManagerAccess: the social managers' view (VQSocialSession) of the
// engine's session manager, as the engine client wires it.
//
// Thread safety: as the session manager's getters, callable from any thread.

#include <memory>

#include "engine/session/VQSessionManager.h"
#include "engine/social/VQSocialSession.h"

namespace velquo {

class VQSessionManagerAccess : public VQSocialSession {
 public:
  explicit VQSessionManagerAccess(std::shared_ptr<VQSessionManager> session) : session_(std::move(session)) {}

  int loginState() const override { return session_->loginState(); }
  int connectState() const override { return session_->connectState(); }
  int networkType() const override { return session_->networkType(); }
  protocol::ChatClient* chatClient() const override { return session_->chatClient(); }
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread() const override {
    return session_->callbackThread();
  }

 private:
  std::shared_ptr<VQSessionManager> session_;
};

}  // namespace velquo
