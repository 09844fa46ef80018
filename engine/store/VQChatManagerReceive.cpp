// Receiving: a delivered batch becomes acknowledgement, command and chat
// lists, which reach the listeners on the callback thread after the chat
// messages are stored in their conversations.
#include <algorithm>
#include <set>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/generated/keyvalue.pb.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"

namespace velquo {
namespace {

// Turns pages of wire messages into stored messages and listener calls, in two stages.
// handleReceivedMessages builds the messages, answers with delivery acknowledgements and queues a
// sorted batch; deliverReceivedBatches, posted to the callback thread, takes the waiting batches,
// stores them and calls the listeners. Log-out drains the same queue through storeWaitingBatches,
// which stores without calling anyone. The stages share mReceivedBatches under its mutex, while
// mReceivedStoreLock, locked before that mutex, makes taking and storing one step.
VQSize sizeOf(const protocol::MessageBodyContent::Size& size) { return {size.width, size.height}; }

// Fills what image, video, voice and file bodies have in common; thumbnail, size and duration
// fields are left to the caller.
void readFileContent(const protocol::MessageBodyContent& content, VQFileMessageBody& body) {
  body.setDisplayName(content.displayName());
  body.setRemotePath(content.remotePath());
  body.setSecretKey(content.secretKey());
  body.setFileLength(content.fileLength());
}

std::shared_ptr<VQMessageBody> bodyOf(const protocol::MessageBodyContent& content) {
  switch (content.type()) {
    case pb::MessageBody_Content::TEXT:
      return std::make_shared<VQTextMessageBody>(content.text());
    case pb::MessageBody_Content::IMAGE: {
      auto image = std::make_shared<VQImageMessageBody>();
      // Must run before the thumbnail lines below, which fall back on the remote path and secret
      // key it sets.
      readFileContent(content, *image);
      image->setSize(sizeOf(content.size()));
      const auto& thumbnailPath = content.thumbnailRemotePath();
      // Path and key fall back separately. An image with remote path "f/1" and no thumbnail path
      // gets "f/1" as its thumbnail path too.
      image->setThumbnailRemotePath(thumbnailPath.empty() ? image->remotePath() : thumbnailPath);
      const auto& thumbnailKey = content.thumbnailSecretKey();
      image->setThumbnailSecretKey(thumbnailKey.empty() ? image->secretKey() : thumbnailKey);
      image->setThumbnailSize(sizeOf(content.thumbnailSize()));
      image->setThumbnailFileLength(content.thumbnailFileLength());
      image->setThumbnailDisplayName(content.thumbnailDisplayName());
      return image;
    }
    case pb::MessageBody_Content::VIDEO: {
      auto video = std::make_shared<VQVideoMessageBody>();
      readFileContent(content, *video);
      // Unlike an image, a video has no fallback: an empty thumbnail path stays empty, since the
      // video file cannot serve as a picture.
      video->setThumbnailRemotePath(content.thumbnailRemotePath());
      video->setThumbnailSecretKey(content.thumbnailSecretKey());
      video->setDuration(content.duration());
      // A video content carries its thumbnail's size in the size field.
      video->setThumbnailSize(sizeOf(content.size()));
      return video;
    }
    case pb::MessageBody_Content::LOCATION:
      return std::make_shared<VQLocationMessageBody>(content.latitude(), content.longitude(),
                                                     content.address());
    case pb::MessageBody_Content::VOICE: {
      auto voice = std::make_shared<VQVoiceMessageBody>();
      readFileContent(content, *voice);
      voice->setDuration(content.duration());
      return voice;
    }
    case pb::MessageBody_Content::FILE: {
      auto file = std::make_shared<VQFileMessageBody>(VQMessageBodyType::FILE);
      readFileContent(content, *file);
      return file;
    }
    case pb::MessageBody_Content::COMMAND: {
      auto command = std::make_shared<VQCmdMessageBody>(content.action());
      VQCmdMessageBody::Params params;
      for (const auto& param : content.params()) {
        // Params of other types are skipped, so the command may end up with fewer params than the
        // wire content holds.
        if (param->type() == pb::KeyValue::STRING) params.emplace_back(param->key(), param->stringValue());
      }
      command->setParams(params);
      return command;
    }
    default:
      return nullptr;
  }
}

}  // namespace

void VQChatManager::addBodies(const protocol::MessageBody& body, VQMessage& message) {
  for (const auto& content : body.contents()) message.addBody(bodyOf(*content));
}

// The static type of the argument picks the setAttribute overload, hence the casts for INT and
// UINT. VQJsonString keeps JSON text apart from a plain string, as both arrive in stringValue. An
// ext of an unlisted type is left out and the rest still go in.
void VQChatManager::addExts(const protocol::MessageBody& body, VQMessage& message) {
  for (const auto& ext : body.exts()) {
    const std::string& key = ext->key();
    switch (ext->type()) {
      case pb::KeyValue::BOOL:
        message.setAttribute(key, ext->boolValue());
        break;
      case pb::KeyValue::INT:
        message.setAttribute(key, static_cast<int>(ext->intValue()));
        break;
      case pb::KeyValue::UINT:
        message.setAttribute(key, static_cast<unsigned int>(ext->uintValue()));
        break;
      case pb::KeyValue::INT64:
        message.setAttribute(key, ext->int64Value());
        break;
      case pb::KeyValue::FLOAT:
        message.setAttribute(key, ext->floatValue());
        break;
      case pb::KeyValue::DOUBLE:
        message.setAttribute(key, ext->doubleValue());
        break;
      case pb::KeyValue::STRING:
        message.setAttribute(key, ext->stringValue());
        break;
      case pb::KeyValue::JSON_STRING:
        message.setAttribute(key, VQJsonString(ext->stringValue()));
        break;
      default:
        break;
    }
  }
}

std::shared_ptr<VQMessage> VQChatManager::buildMessageFromProtocol(const protocol::Message& wire) {
  const protocol::MessageBody* body = wire.body();
  if (!body) return nullptr;
  const int type = body->type();
  // Body types outside CHAT to CHATROOM give null, which the caller skips. The subtraction below
  // relies on the wire types and the chat types running in the same order, one apart: body type 2
  // becomes chat type 1.
  if (type < pb::MessageBody::CHAT || type > pb::MessageBody::CHATROOM) return nullptr;
  const int chatType = type - 1;
  // The sender the server names wins over the one the body claims, so a
  // peer cannot speak in another user's name.
  const std::string serverFrom = wire.from().name();
  const std::string from = serverFrom.empty() ? body->from().name() : serverFrom;
  const std::string to = body->to().name();
  const std::string loginUser = mConfigManager->loginUserName();
  const std::string msgId = std::to_string(wire.id());
  std::shared_ptr<VQMessage> message;
  // A message from the user's own account becomes a SEND message, which sendAck later refuses to
  // acknowledge. Only the sender is lowered, so the match relies on a login name kept in lower
  // case.
  if (VQUtils::toLower(from) == loginUser) {
    message = VQMessage::createSendMessage(from, to, nullptr, chatType);
    message->setMsgId(msgId);
  } else {
    message = VQMessage::createReceiveMessage(from, to, nullptr, chatType, msgId);
  }
  const auto serverTime = static_cast<int64_t>(wire.timestamp());
  // The offset moves the server's time onto the local clock, and the raw value is kept beside it:
  // server time 1000 with offset -20 gives timestamp 980 and server time 1000.
  message->setTimestamp(serverTime + mSessionManager->chatClient()->timeOffset());
  message->setServerTime(serverTime);
  addBodies(*body, *message);
  addExts(*body, *message);
  if (message->from().empty()) message->setFrom(wire.from().name());
  // A body without a receiver takes the one of the wire message. This must happen before the
  // conversation id is derived from it.
  if (message->to().empty()) message->setTo(wire.to().name());
  message->setStatus(VQMessageStatus::SUCCEEDED);
  // The conversation is named after the other side. For user "ann", a message from "bob" to "ann"
  // and one from "ann" to "bob" both go to "bob"; one from "bob" to group "g1" goes to "g1".
  message->setConversationId(message->to() == loginUser ? message->from() : message->to());
  assignAttachmentLocalPaths(*message);
  return message;
}

// An acknowledgement counts only for a message this user sent, and in single and group chats only
// from someone who could have received it. Otherwise any peer who names an id could mark a message
// as read.
bool VQChatManager::isAckFromReceiver(const VQMessage& message, const std::string& sender) {
  if (message.msgDirection() != VQMessageDirection::SEND || sender.empty()) return false;
  switch (message.chatType()) {
    case VQChatType::SINGLE:
      return sender == message.to();
    case VQChatType::GROUP: {
      std::lock_guard guard(mGroupCache.mutex);
      auto it = mGroupCache.items.find(message.to());
      // Without the cached group there is no member list to check the sender against, so the
      // acknowledgement is refused. No server request is made here, as the cache mutex is held.
      if (it == mGroupCache.items.end()) return false;
      if (it->second->owner() == sender) return true;
      const auto members = it->second->members();
      // The list may be null, which counts as no match; the owner was tested separately above.
      return members && std::find(members->begin(), members->end(), sender) != members->end();
    }
    case VQChatType::CHATROOM: {
      // Room members are not listed here; only a joined room's messages count.
      std::lock_guard guard(mChatroomCache.mutex);
      return mChatroomCache.items.count(message.to()) > 0;
    }
    default:
      return false;
  }
}

// Looks up the message the acknowledgement names, sets one flag, stores it and adds it to the
// caller's list for the listeners. An unknown id or a sender who fails isAckFromReceiver changes
// nothing and is not reported.
void VQChatManager::markAcknowledged(const protocol::MessageBody& body, const std::string& sender,
                                     bool delivery, VQMessageList& list) {
  const auto message = findMessage(std::to_string(static_cast<int64_t>(body.ackMessageId())));
  if (!message || !isAckFromReceiver(*message, sender)) return;
  if (delivery) {
    message->setIsDeliverAcked(true);
  } else {
    message->setIsReadAcked(true);
  }
  mConversationManager->updateMessage(message);
  list.push_back(message);
}

void VQChatManager::handleReceivedMessages(
    const std::vector<std::unique_ptr<protocol::Message>>& batch) {
  ReceivedBatch received;
  // Ids already taken from this batch: a page that carries one twice keeps
  // the first.
  std::set<std::string> commandIds;
  std::set<std::string> chatIds;
  const auto options = mConfigManager->getChatConfigs();
  for (const auto& wire : batch) {
    const protocol::MessageBody* body = wire ? wire->body() : nullptr;
    if (!body) continue;
    const int type = body->type();
    // Acknowledgements are handled before buildMessageFromProtocol, because they refer to an
    // existing message and must not become one themselves.
    if (type == pb::MessageBody::DELIVER_ACK || type == pb::MessageBody::READ_ACK) {
      const bool delivery = type == pb::MessageBody::DELIVER_ACK;
      markAcknowledged(*body, wire->from().name(), delivery,
                       delivery ? received.delivered : received.read);
      continue;
    }
    auto message = buildMessageFromProtocol(*wire);
    if (!message) continue;
    if (message->chatType() == VQChatType::SINGLE && options && options->enableDeliveryAck) {
      // Sent before the duplicate checks, so a message the server delivers again is acknowledged
      // again even when its copy is dropped later. Command messages in single chats are
      // acknowledged here as well.
      sendAck(message, kDeliveryAck);
    }
    // A copy, because whichever insert below runs moves it into its set.
    std::string msgId = message->msgId();
    if (isCmdMessage(*message)) {
      // An engine action stops here whether it ran or was refused, so the listeners do not hear of
      // it.
      if (handleCmdAction(message)) continue;
      if (commandIds.insert(std::move(msgId)).second) received.commands.push_back(message);
      continue;
    }
    if (chatIds.insert(std::move(msgId)).second) received.chats.push_back(message);
  }
  if (received.delivered.empty() && received.read.empty() && received.commands.empty() &&
      received.chats.empty()) {
    return;
  }
  {
    std::lock_guard guard(mReceivedBatches.mutex);
    // A page the closing connection read after log-out has no store of its
    // own any more; log-out has stored the ones waiting before it. The check
    // and the push share the lock the drain takes them under.
    if (mSessionManager->loginState() == VQSessionManager::kLoggedOut) {
      VQLog::getInstance().infoStream() << "received page after logout dropped, items: " << batch.size();
      return;
    }
    mReceivedBatches.items.push_back(std::move(received));
  }
  // One task per batch, each taking every batch still waiting: a later task
  // may find its batch taken already.
  postCallback([this] { deliverReceivedBatches(); });
}

// Takes batches from the front until the next one would push the chat count past
// kReceivedStoreMax. The first is taken whatever its size, or an oversized batch would block the
// queue for good. With a limit of 200, batches of 150, 100 and 20 chats come out as 150, then 100
// and 20 together. An empty result means nothing is waiting.
std::vector<VQChatManager::ReceivedBatch> VQChatManager::takeReceivedBatches() {
  std::vector<ReceivedBatch> taken;
  size_t chats = 0;
  std::lock_guard guard(mReceivedBatches.mutex);
  auto& waiting = mReceivedBatches.items;
  while (!waiting.empty() && (taken.empty() || chats + waiting.front().chats.size() <= kReceivedStoreMax)) {
    chats += waiting.front().chats.size();
    taken.push_back(std::move(waiting.front()));
    waiting.pop_front();
  }
  return taken;
}

void VQChatManager::dropStoredMessages(std::vector<ReceivedBatch>& batches) {
  std::vector<std::string> ids;
  for (const auto& batch : batches) {
    for (const auto& message : batch.chats) ids.push_back(message->msgId());
  }
  // One lookup for the ids of all batches, instead of one per message.
  const std::set<std::string> stored = mDatabase->storedMessageIds(ids);
  // A repeat across the batches (a page read again after a reconnect) keeps
  // the first copy; the store would refuse the second.
  std::set<std::string> kept;
  for (auto& batch : batches) {
    std::erase_if(batch.chats, [&](const std::shared_ptr<VQMessage>& message) {
      std::string msgId = message->msgId();
      // The stored test must come first, since the insert moves msgId away. With id 7 stored,
      // batches of 7, 8 and 8, 9 shrink to 8 and 9.
      return stored.count(msgId) != 0 || !kept.insert(std::move(msgId)).second;
    });
  }
}

// The caller holds mReceivedStoreLock. The result holds raw pointers into the batches, so it may
// be used only as long as they keep their messages alive.
std::set<VQMessage*> VQChatManager::storeBatches(std::vector<ReceivedBatch>& batches, bool remember) {
  // Batches are taken in the order they came, one store after another under
  // the store lock, so a repeat of an id finds the first copy stored.
  dropStoredMessages(batches);
  VQMessageList chats;
  for (const auto& batch : batches) chats.insert(chats.end(), batch.chats.begin(), batch.chats.end());
  return storeReceivedMessages(chats, remember);
}

void VQChatManager::storeWaitingBatches() {
  std::lock_guard store(mReceivedStoreLock);
  // Each take is limited in size, so it is repeated until the queue is empty. The store lock is
  // held throughout, so a delivery task cannot store a batch in between.
  for (auto batches = takeReceivedBatches(); !batches.empty(); batches = takeReceivedBatches()) {
    const size_t stored = storeBatches(batches, true).size();
    VQLog::getInstance().infoStream() << "logout: stored waiting received pages: " << batches.size()
                                      << ", messages in their conversations: " << stored;
  }
}

void VQChatManager::deliverReceivedBatches() {
  std::vector<ReceivedBatch> batches;
  std::set<VQMessage*> accepted;
  {
    // Held for taking and storing only. It is released before the listeners run, so a slow
    // listener does not hold up log-out, which needs the same lock.
    std::lock_guard store(mReceivedStoreLock);
    batches = takeReceivedBatches();
    if (batches.empty()) return;
    // After log-out the batch is still stored, but with remember false, which is passed down to
    // getConversation.
    accepted = storeBatches(batches, mSessionManager->loginState() != VQSessionManager::kLoggedOut);
  }
  // Batches are announced in the order they arrived, and within each one delivery acks come first,
  // then read acks, commands and chats.
  for (const auto& batch : batches) {
    if (!batch.delivered.empty()) {
      forEachListener([&](VQChatManagerListener* l) { l->didReceiveHasDeliveredAcks(batch.delivered); });
    }
    if (!batch.read.empty()) {
      forEachListener([&](VQChatManagerListener* l) { l->didReceiveHasReadAcks(batch.read); });
    }
    if (!batch.commands.empty()) {
      forEachListener([&](VQChatManagerListener* l) { l->didReceiveCmdMessages(batch.commands); });
    }
    VQMessageList heard;
    for (const auto& message : batch.chats) {
      // A message without a conversation of its own is stored but not announced.
      if (accepted.count(message.get()) != 0) heard.push_back(message);
    }
    if (!heard.empty()) forEachListener([&](VQChatManagerListener* l) { l->didReceiveMessages(heard); });
  }
}

// Stores all the messages, and returns those that shouldCreateConversation accepted. The
// conversations are looked up first, then the rows are inserted, then counted, and last the
// downloads are queued.
std::set<VQMessage*> VQChatManager::storeReceivedMessages(const VQMessageList& messages, bool remember) {
  std::set<VQMessage*> accepted;
  if (messages.empty()) return accepted;
  std::vector<std::shared_ptr<VQConversation>> conversations;
  conversations.reserve(messages.size());
  for (const auto& message : messages) {
    const bool ok = shouldCreateConversation(message);
    if (ok) accepted.insert(message.get());
    // Read only after shouldCreateConversation, which may change a group message into a chatroom
    // one. A chat type outside SINGLE to CHATROOM is filed as GROUP.
    const int chatType = message->chatType();
    const int type = chatType >= VQChatType::SINGLE && chatType <= VQChatType::CHATROOM
                         ? chatType
                         : VQChatType::GROUP;
    // One entry per message, null included, so that conversations[i] belongs to messages[i] in the
    // counting loop. The ok flag allows a missing conversation to be created.
    conversations.push_back(
        mConversationManager->getConversation(message->conversationId(), type, ok, remember));
  }
  // The whole store is one transaction; the conversations count the rows
  // afterwards.
  if (mDatabase->insertMessages(messages)) {
    for (size_t i = 0; i < messages.size(); ++i) {
      if (conversations[i]) conversations[i]->countMessage(messages[i]);
    }
  }
  // One line for the store, not one per message: a room page is a hundred.
  VQLog::getInstance().debugStream() << "received messages: " << messages.size()
                                     << ", in their conversations: " << accepted.size();
  for (const auto& message : messages) {
    if (hasDownloadableBody(*message)) {
      // A message the listeners did not hear of still gets its thumbnail, but its download is
      // queued with report false.
      const bool report = accepted.count(message.get()) != 0;
      // A message just received has no callback yet: its thumbnail's end goes
      // to the listeners.
      mDownloadQueue->addTask([this, message, report] { downloadAttachments(message, true, report, nullptr); });
    }
  }
  return accepted;
}

// The kind picks the flag to test, so a delivery ack does not stop a later read ack for the same
// message. The user's own messages, messages without an id and group or room messages are refused.
bool VQChatManager::canAcknowledge(const VQMessage& message, int kind) const {
  if (message.msgDirection() == VQMessageDirection::SEND) return false;
  if (kind == kDeliveryAck ? message.isDeliverAcked() : message.isReadAcked()) return false;
  return !message.msgId().empty() && message.chatType() == VQChatType::SINGLE &&
         mSessionManager->loginState() == VQSessionManager::kLoggedIn;
}

// The ends are swapped: a message from "bob" to "ann" is acknowledged from "ann" to "bob". The
// body carries the id of the original message, by which markAcknowledged finds it on the other
// side.
std::unique_ptr<protocol::Message> VQChatManager::ackItem(const VQMessage& message, int kind) {
  const int wireType = kind == kDeliveryAck ? pb::MessageBody::DELIVER_ACK : pb::MessageBody::READ_ACK;
  auto body = std::make_unique<protocol::MessageBody>(wireType, protocol::JID(message.to()),
                                                      protocol::JID(message.from()),
                                                      messageIdNumber(message.msgId()));
  return std::make_unique<protocol::Message>(protocol::JID(message.from()), std::move(body), 0);
}

bool VQChatManager::sendAck(const std::shared_ptr<VQMessage>& message, int kind) {
  if (!canAcknowledge(*message, kind) ||
      mSessionManager->connectState() != VQSessionManager::kConnected) {
    return false;
  }
  // Set before the send, so canAcknowledge turns down a second delivery ack for this object. A
  // read ack leaves its flag as it is.
  if (kind == kDeliveryAck) message->setIsDeliverAcked(true);
  return mSessionManager->chatClient()->sendSync(*ackItem(*message, kind), nullptr, 0, false);
}

// Goes from cheap to costly: single chats pass at once, then the two caches are asked, and only an
// unknown group leads to a server request. A null message passes too.
bool VQChatManager::shouldCreateConversation(const std::shared_ptr<VQMessage>& message) {
  if (!message || message->chatType() == VQChatType::SINGLE) return true;
  const std::string conversationId = message->conversationId();
  {
    // Each cache lock ends with its block, so the two are not held together here and neither is
    // held during the blocking fetch below.
    std::lock_guard guard(mGroupCache.mutex);
    if (mGroupCache.items.count(conversationId) > 0) return true;
  }
  {
    std::lock_guard guard(mChatroomCache.mutex);
    if (mChatroomCache.items.count(conversationId) > 0) {
      // The message came as a group one, but its id is that of a joined room. Correcting the type
      // here files it under the room.
      message->setChatType(VQChatType::CHATROOM);
      return true;
    }
  }
  // A room that is not in the cache has not been joined, and asking the group manager about it
  // would be pointless.
  if (message->chatType() == VQChatType::CHATROOM) return false;
  auto* groupManager = mGroupManager.load();
  if (!groupManager) return false;
  VQError error;
  // Members are requested because the check below needs them. A failed request counts as a
  // refusal, so the message gets no conversation created for it.
  const auto group = groupManager->fetchGroupSpecification(conversationId, error, true);
  if (!group || error.code != VQError::NO_ERROR) return false;
  const std::string userName = mConfigManager->loginUserName();
  const auto members = group->members();
  const bool isMember =
      members && std::find(members->begin(), members->end(), userName) != members->end();
  // Owner or member is enough, as the owner may be missing from the member list. The test must
  // precede addMyGroup, or a stray message could put a foreign group among the user's own.
  if (group->owner() != userName && !isMember) return false;
  groupManager->addMyGroup(group);
  return true;
}

}  // namespace velquo
