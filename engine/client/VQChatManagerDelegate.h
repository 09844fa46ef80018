#pragma once
// VQChatManagerDelegate: chat events for the app. Every method is optional
// and is called on the queue the delegate was registered with; messages and
// conversations are new wrappers over the engine's objects.

#include "engine/client/VQConversation.h"
#include "engine/client/VQError.h"
#include "engine/client/VQMessage.h"

namespace vqsdk {

class VQChatManagerDelegate {
 public:
  virtual ~VQChatManagerDelegate() = default;
  virtual void didReceiveMessages(const VQMessageArray& /*messages*/) {}
  virtual void didReceiveCmdMessages(const VQMessageArray& /*messages*/) {}
  // The outcome of a send or resend that no completion block took.
  virtual void didMessageStatusChanged(const VQMessagePtr& /*message*/, const VQErrorPtr& /*error*/) {}
  // The outcome of a download that no completion block took.
  virtual void didMessageAttachmentsStatusChanged(const VQMessagePtr& /*message*/, const VQErrorPtr& /*error*/) {}
  virtual void didReceiveHasReadAcks(const VQMessageArray& /*messages*/) {}
  virtual void didReceiveHasDeliveredAcks(const VQMessageArray& /*messages*/) {}
  virtual void didUpdateConversationList(const VQConversationArray& /*conversations*/) {}
};

}  // namespace vqsdk
