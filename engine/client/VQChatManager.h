#pragma once
// vqsdk::VQChatManager: the app's handle on the engine's chat manager:
// conversations (list, get, delete, import), stored messages (import,
// rewrite), sending and resending, read acknowledgements, downloads of
// thumbnails and attachments, and the delegates that hear chat events.
//
// Before a send, attachments waiting in the buffer folder move into the
// conversation's folder (<work path>/appdata/<user>/<conversation>), and
// pictures are recompressed to JPEG at the body's ratio. Progress and
// completion blocks run on the main queue; without a completion block a
// send's outcome reaches the delegates instead.
//
// Once this object is gone, outcomes still pending in the engine call no
// block. Owned by VQClient, which detaches it from the engine first.
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/client/VQChatManagerDelegate.h"
#include "engine/client/VQChatManagerListener.h"
#include "engine/client/VQManager.h"

namespace velquo {
class VQCallback;
class VQChatManagerInterface;
class VQMessage;
}  // namespace velquo

namespace vqsdk {

class VQChatManager : public VQManager, public std::enable_shared_from_this<VQChatManager> {
 public:
  using ProgressBlock = std::function<void(int)>;
  using CompletionBlock = std::function<void(VQMessagePtr, VQErrorPtr)>;

  VQChatManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability);
  ~VQChatManager() override;

  // Held weakly; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQChatManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  void removeDelegate(const VQChatManagerDelegate* delegate);
  VQMulticastDelegate<VQChatManagerDelegate>& delegates() { return chatListener_->delegates(); }
  // Unregisters from the engine; called by the client before it lets go.
  void removeChatListener();

  VQConversationArray getAllConversations();
  VQConversationArray loadAllConversationsFromDB();
  // Null for an empty id or when the engine has none; types other than 1
  // and 2 mean a single chat.
  VQConversationPtr getConversation(const std::string& conversationId, int type, bool createIfNotExist);
  bool deleteConversation(const std::string& conversationId, bool deleteMessages);
  bool deleteConversations(const VQConversationArray& conversations, bool deleteMessages);
  bool importConversations(const VQConversationArray& conversations);
  // The conversation's attachment folder, made when missing; "" without a
  // current user, or for an id that cannot name a folder.
  std::string getMessageAttachmentPath(const std::string& conversationId);
  bool importMessages(const VQMessageArray& messages);
  bool updateMessage(const VQMessagePtr& message);

  void asyncSendReadAckForMessage(const VQMessagePtr& message);
  void asyncSendMessage(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion);
  void asyncResendMessage(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion);
  void asyncDownloadMessageThumbnail(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion);
  void asyncDownloadMessageAttachments(const VQMessagePtr& message, ProgressBlock progress,
                                       CompletionBlock completion);

 private:
  using CoreOperation = void (velquo::VQChatManagerInterface::*)(std::shared_ptr<velquo::VQMessage>);

  velquo::VQChatManagerInterface& core() const;
  std::shared_ptr<velquo::VQMessage> getCorePtr(const VQMessagePtr& message, VQErrorPtr& error) const;
  std::shared_ptr<velquo::VQCallback> makeCallback(const VQMessagePtr& message, ProgressBlock progress,
                                                   CompletionBlock completion) const;
  void send(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion, CoreOperation operation);
  void download(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion,
                CoreOperation operation);
  void checkMessageBeforeSend(const VQMessagePtr& message);
  std::string attachmentFolder(const std::string& conversationId);

  // The callbacks' observer handle and the send lanes (sends of one
  // conversation reach the engine in call order).
  struct Sending;
  std::unique_ptr<Sending> sending_;
  std::unique_ptr<VQChatManagerListener> chatListener_;
  bool listening_ = true;
};

}  // namespace vqsdk
