/*
 * Turns engine chat events into delegate calls. A nested adapter, the object the engine sees,
 * hands each event to the outer object, whose method picks the matching delegate method. Message
 * lists and single-message outcomes then go through two shared helpers, while the conversation
 * list does its own wrapping. Wrapping happens once per event, so the delegates that hear it share
 * the same wrapper objects.
 */
#include "engine/client/VQChatManagerListener.h"

#include "engine/store/VQChatManagerInterface.h"

namespace vqsdk {

// The engine's base class has the same simple name as the owner, and inside this class the bare
// name means the base. That is why the owner and its list types are spelled with vqsdk::
// throughout.
class VQChatManagerListener::EngineSide final : public velquo::VQChatManagerListener {
 public:
  explicit EngineSide(vqsdk::VQChatManagerListener& owner) : owner_(owner) {}
  void didReceiveMessages(const vqsdk::VQChatManagerListener::MessageList& messages) override {
    owner_.didReceiveMessages(messages);
  }
  void didReceiveCmdMessages(const vqsdk::VQChatManagerListener::MessageList& messages) override {
    owner_.didReceiveCmdMessages(messages);
  }
  void didMessageStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                               const std::shared_ptr<velquo::VQError>& error) override {
    owner_.didMessageStatusChanged(message, error);
  }
  void didMessageAttachmentsStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                                          const std::shared_ptr<velquo::VQError>& error) override {
    owner_.didMessageAttachmentsStatusChanged(message, error);
  }
  void didReceiveHasReadAcks(const vqsdk::VQChatManagerListener::MessageList& messages) override {
    owner_.didReceiveHasReadAcks(messages);
  }
  void didReceiveHasDeliveredAcks(const vqsdk::VQChatManagerListener::MessageList& messages) override {
    owner_.didReceiveHasDeliveredAcks(messages);
  }
  void didUpdateConversationList(const vqsdk::VQChatManagerListener::ConversationList& conversations) override {
    owner_.didUpdateConversationList(conversations);
  }

 private:
  // Not owning: the owner holds this adapter in a unique_ptr, so the reference stays valid for the
  // adapter's whole life.
  vqsdk::VQChatManagerListener& owner_;
};

// The adapter is built before delegates_, which is declared later, so its constructor may only
// store the reference and must not call into the owner.
VQChatManagerListener::VQChatManagerListener() : engineSide_(std::make_unique<EngineSide>(*this)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// EngineSide type.
VQChatManagerListener::~VQChatManagerListener() = default;

// Ownership stays here, so the pointer must be unregistered from the engine before this object is
// destroyed.
velquo::VQChatManagerListener* VQChatManagerListener::engineListener() const { return engineSide_.get(); }

void VQChatManagerListener::sendMessages(const VQChatManagerListener::MessageList& messages,
                                         void (VQChatManagerDelegate::*method)(const VQMessageArray&)) {
  if (messages.empty() || delegates_.count() == 0) return;
  VQMessageArray wrapped;
  wrapped.reserve(messages.size());
  for (const auto& message : messages) wrapped.push_back(std::make_shared<VQMessage>(message));
  // The lambda holds its own copy of the array, since it may run on a delegate's queue after this
  // frame is gone. The call through the member pointer is virtual, so the delegate's override
  // runs.
  delegates_.invoke([wrapped, method](VQChatManagerDelegate& delegate) { (delegate.*method)(wrapped); });
}

void VQChatManagerListener::sendStatus(const std::shared_ptr<velquo::VQMessage>& message,
                                       const std::shared_ptr<velquo::VQError>& error,
                                       void (VQChatManagerDelegate::*method)(const VQMessagePtr&, const VQErrorPtr&)) {
  // Without a message there is nothing to report on, so the event is dropped together with its
  // error.
  if (!message || delegates_.count() == 0) return;
  const auto wrapped = std::make_shared<VQMessage>(message);
  const auto converted = VQError::errorWithCoreError(error);
  delegates_.invoke([wrapped, converted, method](VQChatManagerDelegate& delegate) {
    (delegate.*method)(wrapped, converted);
  });
}

void VQChatManagerListener::didReceiveMessages(const VQChatManagerListener::MessageList& messages) {
  sendMessages(messages, &VQChatManagerDelegate::didReceiveMessages);
}

void VQChatManagerListener::didReceiveCmdMessages(const VQChatManagerListener::MessageList& messages) {
  sendMessages(messages, &VQChatManagerDelegate::didReceiveCmdMessages);
}

void VQChatManagerListener::didMessageStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                                                    const std::shared_ptr<velquo::VQError>& error) {
  sendStatus(message, error, &VQChatManagerDelegate::didMessageStatusChanged);
}

void VQChatManagerListener::didMessageAttachmentsStatusChanged(const std::shared_ptr<velquo::VQMessage>& message,
                                                               const std::shared_ptr<velquo::VQError>& error) {
  sendStatus(message, error, &VQChatManagerDelegate::didMessageAttachmentsStatusChanged);
}

void VQChatManagerListener::didReceiveHasReadAcks(const VQChatManagerListener::MessageList& messages) {
  sendMessages(messages, &VQChatManagerDelegate::didReceiveHasReadAcks);
}

void VQChatManagerListener::didReceiveHasDeliveredAcks(const VQChatManagerListener::MessageList& messages) {
  sendMessages(messages, &VQChatManagerDelegate::didReceiveHasDeliveredAcks);
}

void VQChatManagerListener::didUpdateConversationList(const VQChatManagerListener::ConversationList& conversations) {
  // An empty list is not filtered out here, unlike in sendMessages: delegates are then called with
  // an empty array.
  if (delegates_.count() == 0) return;
  VQConversationArray wrapped;
  wrapped.reserve(conversations.size());
  for (const auto& conversation : conversations) {
    // Null entries are left out, so three conversations with one null among them arrive as two.
    if (conversation) wrapped.push_back(std::make_shared<VQConversation>(conversation));
  }
  delegates_.invoke([wrapped](VQChatManagerDelegate& delegate) { delegate.didUpdateConversationList(wrapped); });
}

void VQChatManagerListener::addDelegate(const std::shared_ptr<VQChatManagerDelegate>& delegate,
                                        std::shared_ptr<foundation::DispatchQueue> queue) {
  if (!delegate) return;
  // The default queue is filled in here, so the multicast object is given the main queue and not a
  // null one.
  delegates_.addDelegate(delegate, queue ? std::move(queue) : foundation::DispatchQueue::main());
}

void VQChatManagerListener::removeDelegate(const VQChatManagerDelegate* delegate) {
  delegates_.removeDelegate(delegate);
}

}  // namespace vqsdk
