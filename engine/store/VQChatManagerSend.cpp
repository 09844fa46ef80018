// Sending: the checks on the caller's thread, the send task with its waits
// and retries, the protocol message it builds and the server's answer.
#include <algorithm>
#include <charconv>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/Status.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQFileBodies.h"

namespace velquo {
namespace {

bool hasAttachmentBody(const VQMessage& message) {
  const auto& bodies = message.bodies();
  return std::any_of(bodies.begin(), bodies.end(), [](const auto& body) { return isFileBody(*body); });
}

int wireChatType(int chatType) {
  switch (chatType) {
    case VQChatType::GROUP:
      return pb::MessageBody::GROUPCHAT;
    case VQChatType::CHATROOM:
      return pb::MessageBody::CHATROOM;
    default:
      return pb::MessageBody::CHAT;
  }
}

protocol::MessageBodyContent::Size wireSize(const VQSize& size) { return {size.first, size.second}; }

void fillFileContent(const VQFileMessageBody& body, protocol::MessageBodyContent& content) {
  content.setDisplayName(body.displayName());
  content.setRemotePath(body.remotePath());
  content.setSecretKey(body.secretKey());
  content.setFileLength(static_cast<int32_t>(body.fileLength()));
}

std::unique_ptr<protocol::MessageBodyContent> contentOf(const VQMessageBody& body) {
  using Content = protocol::MessageBodyContent;
  std::unique_ptr<Content> content;
  switch (body.type()) {
    case VQMessageBodyType::TEXT: {
      content = std::make_unique<Content>(pb::MessageBody_Content::TEXT);
      content->setText(static_cast<const VQTextMessageBody&>(body).text());
      break;
    }
    case VQMessageBodyType::IMAGE: {
      const auto& image = static_cast<const VQImageMessageBody&>(body);
      content = std::make_unique<Content>(pb::MessageBody_Content::IMAGE);
      fillFileContent(image, *content);
      content->setThumbnailDisplayName(image.thumbnailDisplayName());
      content->setThumbnailSize(wireSize(image.thumbnailSize()));
      content->setSize(wireSize(image.size()));
      break;
    }
    case VQMessageBodyType::VIDEO: {
      const auto& video = static_cast<const VQVideoMessageBody&>(body);
      content = std::make_unique<Content>(pb::MessageBody_Content::VIDEO);
      fillFileContent(video, *content);
      content->setThumbnailRemotePath(video.thumbnailRemotePath());
      content->setThumbnailSecretKey(video.thumbnailSecretKey());
      content->setDuration(video.duration());
      content->setSize(wireSize(video.thumbnailSize()));
      break;
    }
    case VQMessageBodyType::LOCATION: {
      const auto& location = static_cast<const VQLocationMessageBody&>(body);
      content = std::make_unique<Content>(pb::MessageBody_Content::LOCATION);
      content->setLatitude(location.latitude());
      content->setLongitude(location.longitude());
      content->setAddress(location.address());
      break;
    }
    case VQMessageBodyType::VOICE: {
      const auto& voice = static_cast<const VQVoiceMessageBody&>(body);
      content = std::make_unique<Content>(pb::MessageBody_Content::VOICE);
      fillFileContent(voice, *content);
      content->setDuration(voice.duration());
      break;
    }
    case VQMessageBodyType::FILE: {
      content = std::make_unique<Content>(pb::MessageBody_Content::FILE);
      fillFileContent(static_cast<const VQFileMessageBody&>(body), *content);
      break;
    }
    case VQMessageBodyType::COMMAND: {
      const auto& command = static_cast<const VQCmdMessageBody&>(body);
      content = std::make_unique<Content>(pb::MessageBody_Content::COMMAND);
      content->setAction(command.action());
      for (const auto& [name, value] : command.params()) {
        content->addParam(std::make_unique<protocol::KeyValue>(name, value));
      }
      break;
    }
    default:
      break;
  }
  return content;
}

std::unique_ptr<protocol::KeyValue> keyValueOf(const std::string& key, const VQAttributeValue& value) {
  using KeyValue = protocol::KeyValue;
  switch (value.type()) {
    case VQAttributeValue::kBool:
      return std::make_unique<KeyValue>(key, value.boolValue());
    case VQAttributeValue::kInt:
      return std::make_unique<KeyValue>(key, static_cast<int32_t>(value.intValue()));
    case VQAttributeValue::kUInt:
      return std::make_unique<KeyValue>(key, static_cast<uint32_t>(value.uintValue()));
    case VQAttributeValue::kInt64:
      return std::make_unique<KeyValue>(key, value.int64Value());
    case VQAttributeValue::kFloat:
      return std::make_unique<KeyValue>(key, value.floatValue());
    case VQAttributeValue::kDouble:
      return std::make_unique<KeyValue>(key, value.doubleValue());
    case VQAttributeValue::kString:
      return std::make_unique<KeyValue>(key, value.stringValue());
    case VQAttributeValue::kJsonString: {
      auto keyValue = std::make_unique<KeyValue>(key, value.stringValue());
      keyValue->setType(pb::KeyValue::JSON_STRING);
      return keyValue;
    }
    default:
      return nullptr;
  }
}

}  // namespace

uint64_t VQChatManager::messageIdNumber(const std::string& msgId) {
  uint64_t value = 0;
  const auto* end = msgId.data() + msgId.size();
  const auto [last, error] = std::from_chars(msgId.data(), end, value);
  return error == std::errc() && last == end ? value : 0;
}

bool VQChatManager::checkSendable(const std::shared_ptr<VQMessage>& message) {
  if (!message) return false;
  if (message->msgId().empty() || message->bodies().empty()) {
    callbackError(message->callback(), message,
                  std::make_shared<VQError>(VQError::MESSAGE_INVALID), false);
    return false;
  }
  if (mSessionManager->loginState() != VQSessionManager::kLoggedIn) {
    callbackError(message->callback(), message,
                  std::make_shared<VQError>(VQError::USER_NOT_LOGIN), false);
    return false;
  }
  return true;
}

void VQChatManager::sendMessage(std::shared_ptr<VQMessage> message) {
  if (!checkSendable(message)) return;
  if (!isCmdMessage(*message)) insertMessageToConversation(message, true);
  cacheMessage(message);
  message->setStatus(VQMessageStatus::DELIVERING);
  queueSendTask(message);
}

void VQChatManager::resendMessage(std::shared_ptr<VQMessage> message) {
  if (!checkSendable(message)) return;
  cacheMessage(message);
  queueSendTask(message);
}

void VQChatManager::queueSendTask(const std::shared_ptr<VQMessage>& message) {
  auto& queue = hasAttachmentBody(*message) ? mAttachmentQueue : mSendQueue;
  queue->addTask([this, message] { asyncSendMessage(message); });
}

void VQChatManager::sendReadAckForMessage(std::shared_ptr<VQMessage> message) {
  if (!message) return;
  mAttachmentQueue->addTask([this, message] {
    if (!sendAck(message, kReadAck)) return;
    message->setIsReadAcked(true);
    mConversationManager->updateMessage(message);
  });
}

void VQChatManager::asyncSendMessage(const std::shared_ptr<VQMessage>& message) {
  if (message->status() != VQMessageStatus::DELIVERING) {
    message->setStatus(VQMessageStatus::DELIVERING);
    callbackMessageStatusChanged(message, std::make_shared<VQError>(VQError::NO_ERROR));
  }
  const std::string queuedId = message->msgId();
  const std::string domain = message->chatType() != VQChatType::SINGLE ? mConferenceDomain : "";
  const std::string userName = mConfigManager->loginUserName();
  const VQTunables tunables = VQTunables::current();
  auto& log = VQLog::getInstance();

  int attemptsLeft = tunables.sendAttempts;
  bool uploaded = false;
  while (attemptsLeft > 0) {
    --attemptsLeft;
    log.infoStream() << "asyncSendMessage: " << queuedId << " retry = " << attemptsLeft + 1;
    if (!isSameLoginUser(userName)) {
      log.errorStream() << "asyncSendMessage failed: user not login";
      break;
    }
    // Registered before the state is read, so a connect in between is kept.
    const std::string connectKey = kReconnectWaitPrefix + queuedId;
    mSemaphoreTracker->registerWait(connectKey);
    if (mSessionManager->connectState() == VQSessionManager::kConnected) {
      mSemaphoreTracker->unregisterWait(connectKey);
    } else {
      int result = 0;
      const int ended = mSemaphoreTracker->wait(connectKey, result, tunables.sendConnectionWaitMs);
      if (ended == VQSemaphoreTracker::kCancelled && result == kLoggedOut) {
        log.errorStream() << "asyncSendMessage wait connect failed, user logout";
        break;
      }
      if (ended == VQSemaphoreTracker::kTimedOut ||
          (ended == VQSemaphoreTracker::kCancelled && result == kDisconnected)) {
        log.errorStream() << "asyncSendMessage wait connect timeout or disconnected, try again";
        continue;
      }
    }
    if (!uploaded) {
      bool fatal = false;
      if (!uploadAttachments(message, attemptsLeft > 0, fatal)) {
        if (fatal) break;
        continue;
      }
    }
    if (!isSameLoginUser(userName)) {
      log.errorStream() << "asyncSendMessage failed: user logout";
      break;
    }
    const AttemptOutcome outcome = sendAndWait(message, domain, attemptsLeft);
    uploaded = true;
    if (outcome == AttemptOutcome::kStop) break;
  }
  finishSend(message, queuedId, userName);
}

VQChatManager::AttemptOutcome VQChatManager::sendAndWait(const std::shared_ptr<VQMessage>& message,
                                                         const std::string& domain,
                                                         int attemptsLeft) {
  auto& log = VQLog::getInstance();
  protocol::Message wire(protocol::JID(message->to(), "", domain, ""), nullptr,
                         messageIdNumber(message->msgId()));
  buildProtocolMessage(*message, wire);
  // The answer's wait exists before the frame leaves, so an early answer is
  // kept for it rather than lost.
  const std::string ackKey = std::to_string(wire.id());
  mSemaphoreTracker->registerWait(ackKey);
  mSessionManager->chatClient()->sendSync(wire, this, -1, true);
  int result = 0;
  const int ended =
      mSemaphoreTracker->wait(ackKey, result, VQTunables::current().sendAckWaitMs);
  if (ended == VQSemaphoreTracker::kCancelled) {
    if (result == kLoggedOut) {
      log.errorStream() << "asyncSendMessage failed, user logout";
      return AttemptOutcome::kStop;
    }
    log.errorStream() << "asyncSendMessage connect or disconnect, try again: " << attemptsLeft;
    return AttemptOutcome::kRetry;
  }
  if (ended == VQSemaphoreTracker::kTimedOut) {
    log.errorStream() << "asyncSendMessage wait server ack timeout, reconnect and then try again: "
                      << attemptsLeft;
    mSessionManager->reconnect();
    return AttemptOutcome::kRetry;
  }
  if (result <= 0) {
    message->setStatus(VQMessageStatus::SUCCEEDED);
    callbackSuccess(message->callback(), message, false);
  } else {
    log.errorStream() << "asyncSendMessage failed, error: " << result;
    message->setStatus(VQMessageStatus::FAILED);
    callbackError(message->callback(), message, std::make_shared<VQError>(result), false);
  }
  return AttemptOutcome::kStop;
}

void VQChatManager::finishSend(const std::shared_ptr<VQMessage>& message,
                               const std::string& queuedId, const std::string& userName) {
  // Logged out meanwhile: onDestroy has marked and stored the message.
  if (!isSameLoginUser(userName)) return;
  if (message->status() == VQMessageStatus::DELIVERING) {
    message->setStatus(VQMessageStatus::FAILED);
    callbackError(message->callback(), message,
                  std::make_shared<VQError>(VQError::SERVER_NOT_REACHABLE), false);
  }
  {
    // The entry was made under the id the message had when it was queued.
    std::lock_guard guard(mMessageCache.mutex);
    mMessageCache.items.erase(queuedId);
    mMessageCache.items.erase(message->msgId());
  }
  if (!isCmdMessage(*message)) mConversationManager->updateMessage(message);
}

void VQChatManager::buildProtocolMessage(const VQMessage& message, protocol::Message& wire) {
  std::string from = message.from();
  if (from.empty()) from = mConfigManager->loginUserName();
  auto body = std::make_unique<protocol::MessageBody>(
      wireChatType(message.chatType()), protocol::JID(from), protocol::JID(message.to()), nullptr);
  for (const auto& item : message.bodies()) body->addContent(contentOf(*item));
  for (const auto& [key, value] : message.ext()) {
    if (value) body->addExt(keyValueOf(key, *value));
  }
  wire.setBody(std::move(body));
}

void VQChatManager::handleSyncAck(const protocol::SyncDL& ack, int) {
  const protocol::Status* status = ack.status();
  int code = VQError::NO_ERROR;
  if (status && status->errorCode() != pb::Status::OK) {
    code = refusalCode(ack);
  } else {
    acceptAck(ack);
  }
  mSemaphoreTracker->notify(std::to_string(ack.metaId()), code);
}

int VQChatManager::refusalCode(const protocol::SyncDL& ack) {
  const protocol::Status& status = *ack.status();
  if (status.errorCode() != pb::Status::FAIL) return VQError::SERVER_UNKNOWN_ERROR;
  if (status.reason() == "group not found") return VQError::GROUP_NOT_EXIST;
  if (status.reason() != "blocked") return VQError::SERVER_UNKNOWN_ERROR;
  const auto message = findMessage(std::to_string(ack.metaId()));
  // A refusal stays a refusal when its message cannot be found.
  if (!message) return VQError::USER_PERMISSION_DENIED;
  switch (message->chatType()) {
    case VQChatType::GROUP:
      return VQError::GROUP_PERMISSION_DENIED;
    case VQChatType::CHATROOM:
      return VQError::CHATROOM_PERMISSION_DENIED;
    default:
      return VQError::USER_PERMISSION_DENIED;
  }
}

void VQChatManager::acceptAck(const protocol::SyncDL& ack) {
  const auto message = findMessage(std::to_string(ack.metaId()));
  if (!message) return;
  // An answer without a server id keeps the message's own id.
  if (ack.serverId() != 0) {
    const std::string oldId = message->msgId();
    const std::string newId = VQUtils::int64ToString(static_cast<int64_t>(ack.serverId()));
    // The object follows the row: a failed rename leaves both on the old id.
    if (newId != oldId && mConversationManager->updateMessageId(oldId, newId)) {
      message->setMsgId(newId);
    }
  }
  if (ack.timestamp() != 0) message->setServerTime(static_cast<int64_t>(ack.timestamp()));
}

}  // namespace velquo
