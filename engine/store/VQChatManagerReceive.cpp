// Receiving: a delivered batch becomes acknowledgement, command and chat
// lists, which reach the listeners on the callback thread after the chat
// messages are stored in their conversations.
#include <algorithm>

#include "engine/protocol/ChatClient.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"

namespace velquo {
namespace {

bool containsId(const VQMessageList& list, const std::string& msgId) {
  return std::any_of(list.begin(), list.end(),
                     [&](const auto& message) { return message->msgId() == msgId; });
}

VQSize sizeOf(const protocol::MessageBodyContent::Size& size) { return {size.width, size.height}; }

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
      readFileContent(content, *image);
      image->setSize(sizeOf(content.size()));
      const auto& thumbnailPath = content.thumbnailRemotePath();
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
  if (VQUtils::toLower(from) == loginUser) {
    message = VQMessage::createSendMessage(from, to, nullptr, chatType);
    message->setMsgId(msgId);
  } else {
    message = VQMessage::createReceiveMessage(from, to, nullptr, chatType, msgId);
  }
  const auto serverTime = static_cast<int64_t>(wire.timestamp());
  message->setTimestamp(serverTime + mSessionManager->chatClient()->timeOffset());
  message->setServerTime(serverTime);
  addBodies(*body, *message);
  addExts(*body, *message);
  if (message->from().empty()) message->setFrom(wire.from().name());
  if (message->to().empty()) message->setTo(wire.to().name());
  message->setStatus(VQMessageStatus::SUCCEEDED);
  message->setConversationId(message->to() == loginUser ? message->from() : message->to());
  assignAttachmentLocalPaths(*message);
  return message;
}

bool VQChatManager::isAckFromReceiver(const VQMessage& message, const std::string& sender) {
  if (message.msgDirection() != VQMessageDirection::SEND || sender.empty()) return false;
  switch (message.chatType()) {
    case VQChatType::SINGLE:
      return sender == message.to();
    case VQChatType::GROUP: {
      std::lock_guard guard(mGroupCache.mutex);
      auto it = mGroupCache.items.find(message.to());
      if (it == mGroupCache.items.end()) return false;
      if (it->second->owner() == sender) return true;
      const auto members = it->second->members();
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
  VQMessageList delivered;
  VQMessageList read;
  VQMessageList commands;
  VQMessageList chats;
  const auto options = mConfigManager->getChatConfigs();
  for (const auto& wire : batch) {
    const protocol::MessageBody* body = wire ? wire->body() : nullptr;
    if (!body) continue;
    const int type = body->type();
    if (type == pb::MessageBody::DELIVER_ACK || type == pb::MessageBody::READ_ACK) {
      const bool delivery = type == pb::MessageBody::DELIVER_ACK;
      markAcknowledged(*body, wire->from().name(), delivery, delivery ? delivered : read);
      continue;
    }
    auto message = buildMessageFromProtocol(*wire);
    if (!message) continue;
    if (message->chatType() == VQChatType::SINGLE && options && options->enableDeliveryAck) {
      sendAck(message, kDeliveryAck);
    }
    const std::string msgId = message->msgId();
    if (isCmdMessage(*message)) {
      if (handleCmdAction(message)) continue;
      if (!containsId(commands, msgId)) commands.push_back(message);
      continue;
    }
    if (containsId(chats, msgId)) continue;
    chats.push_back(message);
  }
  keepNewMessages(chats);
  if (!delivered.empty()) callbackMessageDeliveryReceipts(delivered);
  if (!read.empty()) callbackMessageHasReadReceipts(read);
  if (!commands.empty()) callbackReceievedCmdMessages(commands);
  if (!chats.empty()) callbackReceievedMessages(chats);
}

void VQChatManager::keepNewMessages(VQMessageList& messages) {
  if (messages.empty()) return;
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  for (const auto& message : messages) ids.push_back(message->msgId());
  const std::set<std::string> stored = mDatabase->storedMessageIds(ids);
  std::lock_guard guard(mPendingMessageIds.mutex);
  std::erase_if(messages, [&](const std::shared_ptr<VQMessage>& message) {
    const std::string msgId = message->msgId();
    return stored.count(msgId) != 0 || !mPendingMessageIds.items.insert(msgId).second;
  });
}

void VQChatManager::forgetAcceptedMessages(const VQMessageList& messages) {
  std::lock_guard guard(mPendingMessageIds.mutex);
  for (const auto& message : messages) mPendingMessageIds.items.erase(message->msgId());
}

bool VQChatManager::canAcknowledge(const VQMessage& message, int kind) const {
  if (message.msgDirection() == VQMessageDirection::SEND) return false;
  if (kind == kDeliveryAck ? message.isDeliverAcked() : message.isReadAcked()) return false;
  return !message.msgId().empty() && message.chatType() == VQChatType::SINGLE &&
         mSessionManager->loginState() == VQSessionManager::kLoggedIn;
}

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
  if (kind == kDeliveryAck) message->setIsDeliverAcked(true);
  return mSessionManager->chatClient()->sendSync(*ackItem(*message, kind), nullptr, 0, false);
}

bool VQChatManager::shouldCreateConversation(const std::shared_ptr<VQMessage>& message) {
  if (!message || message->chatType() == VQChatType::SINGLE) return true;
  const std::string conversationId = message->conversationId();
  {
    std::lock_guard guard(mGroupCache.mutex);
    if (mGroupCache.items.count(conversationId) > 0) return true;
  }
  {
    std::lock_guard guard(mChatroomCache.mutex);
    if (mChatroomCache.items.count(conversationId) > 0) {
      message->setChatType(VQChatType::CHATROOM);
      return true;
    }
  }
  if (message->chatType() == VQChatType::CHATROOM) return false;
  auto* groupManager = mGroupManager.load();
  if (!groupManager) return false;
  VQError error;
  const auto group = groupManager->fetchGroupSpecification(conversationId, error, true);
  if (!group || error.code != VQError::NO_ERROR) return false;
  const std::string userName = mConfigManager->loginUserName();
  const auto members = group->members();
  const bool isMember =
      members && std::find(members->begin(), members->end(), userName) != members->end();
  if (group->owner() != userName && !isMember) return false;
  groupManager->addMyGroup(group);
  return true;
}

void VQChatManager::callbackMessageDeliveryReceipts(const VQMessageList& messages) {
  postCallback([this, messages] {
    forEachListener([&](VQChatManagerListener* l) { l->didReceiveHasDeliveredAcks(messages); });
  });
}

void VQChatManager::callbackMessageHasReadReceipts(const VQMessageList& messages) {
  postCallback([this, messages] {
    forEachListener([&](VQChatManagerListener* l) { l->didReceiveHasReadAcks(messages); });
  });
}

void VQChatManager::callbackReceievedCmdMessages(const VQMessageList& messages) {
  postCallback([this, messages] {
    forEachListener([&](VQChatManagerListener* l) { l->didReceiveCmdMessages(messages); });
  });
}

void VQChatManager::callbackReceievedMessages(const VQMessageList& messages) {
  postCallback([this, messages] {
    std::vector<bool> accepted;
    std::vector<std::shared_ptr<VQConversation>> conversations;
    const bool keep = mSessionManager->loginState() != VQSessionManager::kLoggedOut;
    accepted.reserve(messages.size());
    conversations.reserve(messages.size());
    for (const auto& message : messages) {
      const bool ok = shouldCreateConversation(message);
      accepted.push_back(ok);
      const int chatType = message->chatType();
      const int type = chatType >= VQChatType::SINGLE && chatType <= VQChatType::CHATROOM
                           ? chatType
                           : VQChatType::GROUP;
      conversations.push_back(
          mConversationManager->getConversation(message->conversationId(), type, ok, keep));
    }
    // The whole page is written in one transaction; the conversations count
    // the rows afterwards.
    if (mDatabase->insertMessages(messages)) {
      for (size_t i = 0; i < messages.size(); ++i) {
        if (conversations[i]) conversations[i]->countMessage(messages[i]);
      }
    }
    forgetAcceptedMessages(messages);
    // One line for the page, not one per message: a room page is a hundred.
    VQLog::getInstance().debugStream() << "received messages: " << messages.size() << ", in their conversations: "
                                       << std::count(accepted.begin(), accepted.end(), true);
    VQMessageList delivered;
    for (size_t i = 0; i < messages.size(); ++i) {
      const auto& message = messages[i];
      if (hasDownloadableBody(*message)) {
        const bool report = accepted[i];
        mDownloadQueue->addTask([this, message, report] { downloadAttachments(message, true, report); });
      }
      if (accepted[i]) delivered.push_back(message);
    }
    if (delivered.empty()) return;
    forEachListener([&](VQChatManagerListener* l) { l->didReceiveMessages(delivered); });
  });
}

}  // namespace velquo
