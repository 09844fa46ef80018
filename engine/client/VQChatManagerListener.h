#pragma once
// vqsdk::VQChatManagerListener: the bridge from the engine's chat events to
// the app's chat delegates. Each event's engine objects are wrapped into new
// interface objects and the call is posted to every registered delegate on
// its queue. Events that come before the first delegate are dropped.
//
// Thread safety: events arrive on the engine's callback thread; delegates may
// be added and removed from any thread.

#include <memory>

#include "engine/client/VQChatManagerDelegate.h"
#include "engine/client/VQMulticastDelegate.h"
#include "engine/store/VQChatManagerInterface.h"

namespace vqsdk {

class VQChatManagerListener : public velquo::VQChatManagerListener {
 public:
  void didReceiveMessages(const velquo::VQMessageList& messages) override;
  void didReceiveCmdMessages(const velquo::VQMessageList& messages) override;
  void didMessageStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                               const std::shared_ptr<velquo::VQError>& error) override;
  void didMessageAttachmentsStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                                          const std::shared_ptr<velquo::VQError>& error) override;
  void didReceiveHasReadAcks(const velquo::VQMessageList& messages) override;
  void didReceiveHasDeliveredAcks(const velquo::VQMessageList& messages) override;
  void didUpdateConversationList(const velquo::VQConversationList& conversations) override;

  // A null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQChatManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  void removeDelegate(const VQChatManagerDelegate* delegate);
  VQMulticastDelegate<VQChatManagerDelegate>& delegates() { return delegates_; }

 private:
  // Posts a delegate call carrying a list of wrapped messages.
  void sendMessages(const velquo::VQMessageList& messages,
                    void (VQChatManagerDelegate::*method)(const VQMessageArray&));
  void sendStatus(const std::shared_ptr<velquo::VQMessage>& message, const std::shared_ptr<velquo::VQError>& error,
                  void (VQChatManagerDelegate::*method)(const VQMessagePtr&, const VQErrorPtr&));

  VQMulticastDelegate<VQChatManagerDelegate> delegates_;
};

}  // namespace vqsdk
