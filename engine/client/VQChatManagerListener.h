#pragma once
// vqsdk::VQChatManagerListener: the bridge from the engine's chat events to
// the app's chat delegates. Each event's engine objects are wrapped into new
// interface objects and the call is posted to every registered delegate on
// its queue. Events that come before the first delegate are dropped.
//
// Thread safety: events arrive on the engine's callback thread; delegates may
// be added and removed from any thread.

#include <memory>
#include <vector>

#include "engine/client/VQChatManagerDelegate.h"
#include "engine/client/VQMulticastDelegate.h"

namespace velquo {
class VQChatManagerListener;
class VQMessage;
class VQConversation;
class VQError;
}  // namespace velquo

namespace vqsdk {

class VQChatManagerListener {
 public:
  using MessageList = std::vector<std::shared_ptr<velquo::VQMessage>>;
  using ConversationList = std::vector<std::shared_ptr<velquo::VQConversation>>;
  VQChatManagerListener();
  ~VQChatManagerListener();
  VQChatManagerListener(const VQChatManagerListener&) = delete;
  VQChatManagerListener& operator=(const VQChatManagerListener&) = delete;

  // The object to register with the engine: it passes each engine event
  // to the method of the same name here.
  velquo::VQChatManagerListener* engineListener() const;

  void didReceiveMessages(const MessageList& messages);
  void didReceiveCmdMessages(const MessageList& messages);
  void didMessageStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                               const std::shared_ptr<velquo::VQError>& error);
  void didMessageAttachmentsStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                                          const std::shared_ptr<velquo::VQError>& error);
  void didReceiveHasReadAcks(const MessageList& messages);
  void didReceiveHasDeliveredAcks(const MessageList& messages);
  void didUpdateConversationList(const ConversationList& conversations);

  // A null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQChatManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  void removeDelegate(const VQChatManagerDelegate* delegate);
  VQMulticastDelegate<VQChatManagerDelegate>& delegates() { return delegates_; }

 private:
  class EngineSide;
  std::unique_ptr<EngineSide> engineSide_;
  // Posts a delegate call carrying a list of wrapped messages.
  void sendMessages(const MessageList& messages, void (VQChatManagerDelegate::*method)(const VQMessageArray&));
  void sendStatus(const std::shared_ptr<velquo::VQMessage>& message, const std::shared_ptr<velquo::VQError>& error,
                  void (VQChatManagerDelegate::*method)(const VQMessagePtr&, const VQErrorPtr&));

  VQMulticastDelegate<VQChatManagerDelegate> delegates_;
};

}  // namespace vqsdk
