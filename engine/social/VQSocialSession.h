#pragma once
// What the chat-room, group and contact managers need of the engine's
// session and chat manager, as two small seams the engine client wires:
// VQSocialSession reads the session manager's states, protocol client and
// callback thread; VQRemoveConversation drops a conversation from the chat
// manager (with or without its messages).
//
// Thread safety: implementations answer from any thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/protocol/ChatClient.h"
#include "engine/runtime/VQTaskQueue.h"

namespace velquo {

class VQSocialSession {
 public:
  enum : int { kLoggedIn = 2, kConnected = 2, kNoNetwork = 0 };

  virtual ~VQSocialSession() = default;
  // 0 logged out, 1 logging in, 2 logged in.
  virtual int loginState() const = 0;
  // 0 not connected, 1 connecting, 2 connected.
  virtual int connectState() const = 0;
  // Last network type: 0 none, 1 before the first change, 2 Wi-Fi, 3 other.
  virtual int networkType() const = 0;
  // The session's current protocol client; read at every use. May be null.
  virtual protocol::ChatClient* chatClient() const = 0;
  // The thread every manager posts its listener calls to.
  virtual std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread() const = 0;
};

using VQRemoveConversation = std::function<void(const std::string& conversationId, bool deleteMessages)>;

}  // namespace velquo
