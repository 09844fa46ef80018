/*
 * Wraps the engine's chat manager for the app: conversation and message calls take and return SDK
 * wrapper objects, and the engine objects inside them are what reaches the engine or its database.
 * A send marks the message as delivering, then queues a task in its conversation's lane; the task
 * files the attachments under the user's folder, checks for an engine message, hooks up the
 * callback and hands the message over. Downloads take the same check and callback but run directly
 * on the caller's thread. Completion and progress blocks are run on the main queue. The engine
 * listener is registered in the constructor and removed once, at the latest by the destructor.
 */
#include "engine/client/VQChatManager.h"

#include "engine/client/VQClient.h"
#include "engine/client/VQClientTunables.h"
#include "engine/client/VQImageUtil.h"
#include "engine/client/VQStringUtil.h"
#include "engine/core/VQChatClient.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQOrderedLanes.h"
#include "engine/store/VQCallback.h"
#include "engine/store/VQChatManagerInterface.h"
#include "platform/foundation/FileManager.h"

namespace vqsdk {

namespace {

using foundation::FileManager;

// "a/b.png" gives "b.png", a path without a slash is returned whole, and one that ends in a slash
// gives an empty name.
std::string lastPathComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its extension replaced by ".jpg"; unchanged when the last
// component has no extension.
std::string jpegPath(const std::string& path) {
  // A dot counts only after the last slash: in "/a.b/c" the dot is at 2 and the slash at 4, so the
  // path stays as it is, while "/a/c.png" becomes "/a/c.jpg".
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return path;
  return path.substr(0, dot) + ".jpg";
}

// A name that may stand as one folder of a path: outside text (user and
// conversation names) never climbs out of the attachment folder.
bool isSafeComponent(const std::string& name) {
  // "." and ".." are refused as whole names only, so "a..b" passes. A null byte is refused because
  // C path calls would cut the name short there.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Tells whether `buffer` occurs anywhere in `path`. An empty buffer needs its own test, since
// find() would match it in every path.
bool isInBuffer(const std::string& path, const std::string& buffer) {
  return !path.empty() && !buffer.empty() && path.find(buffer) != std::string::npos;
}

// Moves a buffered file into `folder` under its own name; answers the new
// path, or "" when it stays where it is.
std::string moveIntoFolder(const std::string& path, const std::string& folder) {
  // An existing file of that name is never overwritten. "" covers three cases alike: already in
  // place, name taken, or move failed; in each the caller keeps the old path in the body.
  const std::string target = folder + "/" + lastPathComponent(path);
  if (target == path || FileManager::fileExistsAtPath(target)) return "";
  return FileManager::moveItemAtPath(path, target) ? target : "";
}

// Files a buffered image in the conversation's folder, recompressed as a JPEG where that works and
// otherwise moved unchanged. When the original's name is already taken there, or the image is
// already in place, neither the file nor the body changes.
void moveImage(VQImageMessageBody& body, const std::string& localPath, const std::string& folder) {
  const std::string target = folder + "/" + lastPathComponent(localPath);
  if (target == localPath || FileManager::fileExistsAtPath(target)) return;
  const std::string jpeg = jpegPath(target);
  std::string unreadable;
  const auto image = VQImageUtil::imageWithContentsOfFile(localPath, &unreadable);
  // The file goes as it is, uncompressed and without a size.
  if (!image) velquo::VQLog::getInstance().errorStream() << "image message not compressed: " << unreadable;
  // The size filled in by compressImage is used only when it succeeds, because the recompressed
  // picture may differ in dimensions from the decoded one.
  velquo::VQSize size{0, 0};
  if (image && VQImageUtil::compressImage(*image, jpeg, body.compressRatio(), &size)) {
    // The original is deleted only after the JPEG was made; a failed compression leaves it in
    // place for the plain move below.
    FileManager::removeItemAtPath(localPath);
    body.setLocalPath(jpeg);
    body.setSize(size);
    // Recompression changes the byte count, so the length must be read again from the new file.
    // The plain move below keeps the bytes and needs no such update.
    if (FileManager::fileExistsAtPath(jpeg)) body.setFileLength(static_cast<int64_t>(FileManager::sizeAtPath(jpeg)));
    return;
  }
  // Reached with an image only when compression failed: the decoded dimensions then still describe
  // the file. They are set even if the move after this fails, as the file is the same in either
  // place.
  if (image) body.setSize({static_cast<double>(image->width), static_cast<double>(image->height)});
  if (FileManager::moveItemAtPath(localPath, target)) body.setLocalPath(target);
}

// A template because the image and video bodies each bring their own thumbnail accessors. The
// status is set first, so a thumbnail outside the buffer, which is not moved, is marked as present
// too.
template <typename Body>
void moveThumbnail(Body& body, const std::string& buffer, const std::string& folder) {
  body.setThumbnailDownloadStatus(velquo::VQDownloadStatus::SUCCEEDED);
  const std::string thumbnail = body.thumbnailLocalPath();
  if (!isInBuffer(thumbnail, buffer)) return;
  const std::string moved = moveIntoFolder(thumbnail, folder);
  if (!moved.empty()) body.setThumbnailLocalPath(moved);
}

// Completion of a message that never reached the engine.
void completeInvalid(const VQChatManager::CompletionBlock& completion, const VQMessagePtr& message,
                     const VQErrorPtr& error) {
  // Queued rather than called directly, so the block never runs inside the caller's own send or
  // download call. `message` may be null here, as the app passed it.
  if (completion) foundation::DispatchQueue::main()->async([completion, message, error] { completion(message, error); });
}

}  // namespace

// State shared by the sends: the handle is given to every engine callback made here, and the lanes
// keep each conversation's sends in order.
struct VQChatManager::Sending {
  velquo::VQCallbackObserverHandle handle;
  velquo::VQOrderedLanes lanes;
};

VQChatManager::VQChatManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability)
    : VQManager(client, std::move(reachability)),
      sending_(std::make_unique<Sending>()),
      chatListener_(std::make_unique<VQChatManagerListener>()) {
  // From here on the engine can report to chatListener_, so the listener has to exist before this
  // call; the initializer list above creates it.
  core().addListener(chatListener_->engineListener());
}

// Unregisters before the members are destroyed, so the engine is not left with a pointer to a
// listener that is gone.
VQChatManager::~VQChatManager() { removeChatListener(); }

velquo::VQChatManagerInterface& VQChatManager::core() const { return *coreClient()->getChatManager(); }

void VQChatManager::removeChatListener() {
  // The flag makes a second call harmless: an explicit call followed by the destructor removes the
  // listener once.
  if (!listening_) return;
  listening_ = false;
  core().removeListener(chatListener_->engineListener());
}

void VQChatManager::addDelegate(const std::shared_ptr<VQChatManagerDelegate>& delegate,
                                std::shared_ptr<foundation::DispatchQueue> queue) {
  chatListener_->addDelegate(delegate, std::move(queue));
}

void VQChatManager::removeDelegate(const VQChatManagerDelegate* delegate) { chatListener_->removeDelegate(delegate); }

VQConversationArray VQChatManager::getAllConversations() {
  VQConversationArray out;
  // Each call builds new wrappers, so two calls give different objects for the same conversation;
  // compare conversation ids, not pointers.
  for (const auto& conversation : core().getConversations()) out.push_back(std::make_shared<VQConversation>(conversation));
  return out;
}

VQConversationArray VQChatManager::loadAllConversationsFromDB() {
  VQConversationArray out;
  for (const auto& conversation : core().loadAllConversationsFromDB()) {
    out.push_back(std::make_shared<VQConversation>(conversation));
  }
  return out;
}

VQConversationPtr VQChatManager::getConversation(const std::string& conversationId, int type, bool createIfNotExist) {
  if (conversationId.empty()) return nullptr;
  // Any type other than group chat or chat room is looked up as a plain chat, so an unknown value
  // never reaches the engine.
  const int coreType = type == VQConversationTypeGroupChat || type == VQConversationTypeChatRoom ? type
                                                                                                : VQConversationTypeChat;
  const auto conversation = core().getConversation(conversationId, coreType, createIfNotExist);
  return conversation ? std::make_shared<VQConversation>(conversation) : nullptr;
}

// The answer is true in every case, also for an empty id, which is skipped; it does not tell
// whether a conversation was removed.
bool VQChatManager::deleteConversation(const std::string& conversationId, bool deleteMessages) {
  if (!conversationId.empty()) core().removeConversation(conversationId, deleteMessages);
  return true;
}

bool VQChatManager::deleteConversations(const VQConversationArray& conversations, bool deleteMessages) {
  for (const auto& conversation : conversations) {
    if (conversation) deleteConversation(conversation->conversationId(), deleteMessages);
  }
  return true;
}

bool VQChatManager::importConversations(const VQConversationArray& conversations) {
  velquo::VQConversationList cores;
  for (const auto& conversation : conversations) {
    // Null entries and wrappers without an engine conversation are dropped silently; if none
    // remain, the import counts as done without touching the database.
    if (conversation && conversation->getCoreConversation()) cores.push_back(conversation->getCoreConversation());
  }
  if (cores.empty()) return true;
  return coreClient()->getDatabase()->insertConversations(cores);
}

// Gives work path/app data folder/user/conversation and creates the folder on first use, so even
// asking for the path can write to disk. "" means there is no client, no options, or a user or
// conversation name that cannot stand as one folder; no user logged in under a name falls under
// the last case.
std::string VQChatManager::attachmentFolder(const std::string& conversationId) {
  const auto client = sdkClient();
  if (!client || !client->options()) return "";
  const std::string user = client->currentUsername();
  if (!isSafeComponent(user) || !isSafeComponent(conversationId)) return "";
  const std::string folder = client->options()->workPath() + "/" + VQClientNames::kAppDataFolder + "/" + user + "/" +
                             conversationId;
  if (!FileManager::fileExistsAtPath(folder)) FileManager::createDirectoryAtPath(folder);
  return folder;
}

std::string VQChatManager::getMessageAttachmentPath(const std::string& conversationId) {
  return attachmentFolder(conversationId);
}

bool VQChatManager::importMessages(const VQMessageArray& messages) {
  // Only an empty input ends here. A list whose entries are all dropped below still goes to the
  // engine, as an empty list.
  if (messages.empty()) return true;
  velquo::VQMessageList cores;
  for (const auto& message : messages) {
    if (message && message->getCoreMessage()) cores.push_back(message->getCoreMessage());
  }
  return core().insertMessages(cores);
}

bool VQChatManager::updateMessage(const VQMessagePtr& message) {
  // A message without an engine object has nothing to store, which is answered as success.
  if (!message || !message->getCoreMessage()) return true;
  return coreClient()->getDatabase()->updateMessage(message->getCoreMessage());
}

void VQChatManager::asyncSendReadAckForMessage(const VQMessagePtr& message) {
  // Read receipts go out only for received messages; one the user sent is ignored.
  if (!message || message->direction() == VQMessageDirectionSend || !message->getCoreMessage()) return;
  core().sendReadAckForMessage(message->getCoreMessage());
}

// `error` is written only on failure and callers test it rather than the result, so it must be
// null on entry.
std::shared_ptr<velquo::VQMessage> VQChatManager::getCorePtr(const VQMessagePtr& message, VQErrorPtr& error) const {
  if (!message || !message->getCoreMessage()) {
    error = VQError::errorWithDescription(VQErrorText::kMessageInvalid, velquo::VQError::MESSAGE_INVALID);
    return nullptr;
  }
  return message->getCoreMessage();
}

// `message` must have passed getCorePtr, as its engine message is read without a check. The
// success and error handlers answer false when there is no completion block, and true once the
// block is queued.
std::shared_ptr<velquo::VQCallback> VQChatManager::makeCallback(const VQMessagePtr& message, ProgressBlock progress,
                                                               CompletionBlock completion) const {
  // The engine message keeps its callback, so the callback holds the message
  // objects weakly (a strong hold would keep both alive for good). The app's
  // own object is handed back while the app holds it; otherwise a new wrapper
  // of the same engine message.
  std::weak_ptr<VQMessage> weakMessage = message;
  std::weak_ptr<velquo::VQMessage> weakCore = message->getCoreMessage();
  auto current = [weakMessage, weakCore]() -> VQMessagePtr {
    if (auto held = weakMessage.lock()) return held;
    auto core = weakCore.lock();
    return core ? std::make_shared<VQMessage>(core) : nullptr;
  };
  auto onSuccess = [completion, current]() {
    if (!completion) return false;
    // current() runs now, on the engine's thread, and the queued block holds the result strongly;
    // the message therefore cannot vanish before the main queue gets to it.
    foundation::DispatchQueue::main()->async([completion, message = current()] { completion(message, nullptr); });
    return true;
  };
  auto onError = [completion, current](std::shared_ptr<velquo::VQError> coreError) {
    if (!completion) return false;
    const auto error = VQError::errorWithCoreError(coreError);
    foundation::DispatchQueue::main()->async(
        [completion, message = current(), error] { completion(message, error); });
    return true;
  };
  auto onProgress = [progress](int percent) {
    if (progress) foundation::DispatchQueue::main()->async([progress, percent] { progress(percent); });
  };
  return std::make_shared<velquo::VQCallback>(sending_->handle, onSuccess, onError, onProgress);
}

void VQChatManager::send(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion,
                         CoreOperation operation) {
  // Set on the caller's thread before anything is queued, so the app sees the message as
  // delivering as soon as the call returns.
  if (message) message->setStatus(VQMessageStatusDelivering);
  // The queued task holds this reference, which keeps the manager alive until the task has run. It
  // requires the manager to be owned by a shared_ptr.
  auto self = shared_from_this();
  // The engine hears the sends of one conversation in call order; the work
  // before it (moving and recompressing attachments) stays off the caller's
  // thread, and other conversations' sends go on beside it.
  const std::string lane = message ? message->conversationId() : std::string();
  // A null message goes into the lane of the empty id and is still answered through its completion
  // block.
  sending_->lanes.add(lane, [](velquo::VQOrderedLanes::Task task) {
    foundation::DispatchQueue::global()->async(std::move(task));
  }, [self, message, progress = std::move(progress), completion = std::move(completion), operation] {
    // Must come before the engine call: it rewrites the file paths, sizes and direction in the
    // message that the engine is then given.
    self->checkMessageBeforeSend(message);
    VQErrorPtr error;
    const auto coreMessage = self->getCorePtr(message, error);
    if (error) {
      completeInvalid(completion, message, error);
      return;
    }
    // Without a completion block the outcome goes to the delegates, and the
    // progress block is not called either.
    if (completion) coreMessage->setCallback(self->makeCallback(message, progress, completion));
    (self->core().*operation)(coreMessage);
  });
}

void VQChatManager::asyncSendMessage(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion) {
  send(message, std::move(progress), std::move(completion), &velquo::VQChatManagerInterface::sendMessage);
}

void VQChatManager::asyncResendMessage(const VQMessagePtr& message, ProgressBlock progress,
                                       CompletionBlock completion) {
  send(message, std::move(progress), std::move(completion), &velquo::VQChatManagerInterface::resendMessage);
}

void VQChatManager::download(const VQMessagePtr& message, ProgressBlock progress, CompletionBlock completion,
                             CoreOperation operation) {
  VQErrorPtr error;
  const auto coreMessage = getCorePtr(message, error);
  if (error) {
    completeInvalid(completion, message, error);
    return;
  }
  // Unlike send, the callback is set even without a completion block, so progress is still
  // reported for a download started with a progress block alone.
  coreMessage->setCallback(makeCallback(message, std::move(progress), std::move(completion)));
  (core().*operation)(coreMessage);
}

void VQChatManager::asyncDownloadMessageThumbnail(const VQMessagePtr& message, ProgressBlock progress,
                                                  CompletionBlock completion) {
  download(message, std::move(progress), std::move(completion),
           &velquo::VQChatManagerInterface::downloadMessageThumbnail);
}

void VQChatManager::asyncDownloadMessageAttachments(const VQMessagePtr& message, ProgressBlock progress,
                                                    CompletionBlock completion) {
  download(message, std::move(progress), std::move(completion),
           &velquo::VQChatManagerInterface::downloadMessageAttachments);
}

// Prepares an outgoing message: marks it read and sent by this user and, for file bodies, brings
// buffered files into the conversation's folder. Null messages and messages without a body are
// accepted and left for the caller's own check.
void VQChatManager::checkMessageBeforeSend(const VQMessagePtr& message) {
  if (!message) return;
  message->setIsRead(true);
  message->setDirection(VQMessageDirectionSend);
  const auto body = message->body();
  if (!body) return;
  const int type = body->type();
  if (type != VQMessageBodyTypeImage && type != VQMessageBodyTypeVideo && type != VQMessageBodyTypeVoice &&
      type != VQMessageBodyTypeFile) {
    return;
  }
  // The cast is valid only because the type test above let through just the four file-based
  // bodies.
  auto& file = static_cast<VQFileMessageBody&>(*body);
  const std::string folder = attachmentFolder(message->conversationId());
  const std::string buffer = VQStringUtil::dataBufferPath();
  // The sender already has the file, so it counts as downloaded even when no folder is available
  // and nothing is moved.
  file.setDownloadStatus(velquo::VQDownloadStatus::SUCCEEDED);
  if (folder.empty()) return;
  const std::string localPath = file.localPath();
  // Files the app supplied from elsewhere stay where they are; only those in the data buffer are
  // moved. On a resend the path normally points into the folder already, so the file is left
  // alone.
  if (isInBuffer(localPath, buffer)) {
    if (type == VQMessageBodyTypeImage) {
      moveImage(static_cast<VQImageMessageBody&>(file), localPath, folder);
    } else {
      const std::string moved = moveIntoFolder(localPath, folder);
      if (!moved.empty()) file.setLocalPath(moved);
    }
  }
  // Thumbnails are handled apart from the main file: one in the buffer is moved even if the main
  // file lay elsewhere or could not be moved.
  if (type == VQMessageBodyTypeImage) moveThumbnail(static_cast<VQImageMessageBody&>(file), buffer, folder);
  if (type == VQMessageBodyTypeVideo) moveThumbnail(static_cast<VQVideoMessageBody&>(file), buffer, folder);
}

}  // namespace vqsdk
