// Sending: the checks on the caller's thread, the send task with its waits
// and retries, the protocol message it builds and the server's answer.
#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/MSync.h"
#include "engine/protocol/Status.h"
#include "engine/protocol/generated/keyvalue.pb.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQFileBodies.h"

namespace velquo {
namespace {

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

std::shared_ptr<VQError> tooLargeError() {
  return std::make_shared<VQError>(VQError::MESSAGE_INVALID, VQChatManager::kMessageTooLargeText);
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

// The message as a chat body, from its sender (the logged-in user when it
// names none), receiver, contents and extensions: built to be sent
// (protocol::MessageBody), or only measured (protocol::MessageBodyMeter) from
// the same items, so what is measured is what would be sent.
template <typename Body>
std::unique_ptr<Body> chatBodyOf(const VQMessage& message, const std::string& loginUserName) {
  std::string from = message.from();
  if (from.empty()) from = loginUserName;
  auto body =
      std::make_unique<Body>(wireChatType(message.chatType()), protocol::JID(from), protocol::JID(message.to()));
  for (const auto& item : message.bodies()) body->addContent(contentOf(*item));
  message.forEachAttribute(
      [&body](const std::string& key, const VQAttributeValue& value) { body->addExt(keyValueOf(key, value)); });
  return body;
}

}  // namespace

// An answer can arrive after a wait for it ended without it: a connect or
// disconnect notice that came late ended the wait, and the item had been
// written on the connection that is up. The slot stays registered for the
// whole delivery, so such an answer is kept for the next wait rather than
// found without a slot (and the item sent again after a time-out).
class VQChatManager::AckSlot {
 public:
  explicit AckSlot(VQSemaphoreTracker& tracker) : tracker_(tracker) {}
  ~AckSlot() {
    int ignored = 0;
    release(ignored);
  }
  AckSlot(const AckSlot&) = delete;
  AckSlot& operator=(const AckSlot&) = delete;

  // Readies the slot of the item with this id for the next wait; true, with
  // the answer's code, when the answer came already.
  bool arm(uint64_t id, int& code) {
    std::string key = std::to_string(id);
    if (key != key_) {
      if (!key_.empty()) tracker_.unregisterWait(key_);
      key_ = std::move(key);
    }
    return tracker_.rearm(key_, code);
  }
  int wait(int& code, long timeoutMs) { return tracker_.waitKeepingSlot(key_, code, timeoutMs); }
  // Lets the slot go; true, with the answer's code, when the answer had come.
  // An answer that comes later finds no slot (handleSyncAck takes it then).
  bool release(int& code) {
    if (key_.empty()) return false;
    const bool answered = tracker_.unregisterWait(key_, code);
    key_.clear();
    return answered;
  }

 private:
  VQSemaphoreTracker& tracker_;
  std::string key_;
};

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
  // Too big for a frame: refused before it is stored, queued or built, so
  // it costs no work on its size and the sends behind it do not wait for it.
  if (!fitsFrame(*message)) {
    VQLog::getInstance().errorStream() << "sendMessage failed: too large for a frame";
    message->setStatus(VQMessageStatus::FAILED);
    callbackError(message->callback(), message, tooLargeError(), false);
    return false;
  }
  if (mSessionManager->loginState() != VQSessionManager::kLoggedIn) {
    callbackError(message->callback(), message,
                  std::make_shared<VQError>(VQError::USER_NOT_LOGIN), false);
    return false;
  }
  return true;
}

bool VQChatManager::fitsFrame(const VQMessage& message) const {
  const auto body = chatBodyOf<protocol::MessageBodyMeter>(message, mConfigManager->loginUserName());
  return protocol::MSync::uploadFits(
      protocol::Message::itemBytes(itemAddress(message), messageIdNumber(message.msgId()), body->bytes()));
}

protocol::JID VQChatManager::itemAddress(const VQMessage& message) const {
  // A group's or room's messages go to it on the conference domain.
  const std::string domain = message.chatType() != VQChatType::SINGLE ? mConferenceDomain : "";
  return protocol::JID(message.to(), "", domain, "");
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
  // The queues outlive the lanes' use of them: the destructor stops the
  // lanes before it lets the queues go.
  VQTaskQueue* queue = hasFileBody(*message) ? mAttachmentQueue.get() : mSendQueue.get();
  // One lane per conversation: a text queued behind a picture of the same
  // conversation waits for it, a message to someone else does not.
  mSendLanes.add(
      VQUtils::toLower(message->to()),
      [queue](VQOrderedLanes::Task task) { queue->addTask(std::move(task)); },
      [this, message] { asyncSendMessage(message); });
}

void VQChatManager::sendReadAckForMessage(std::shared_ptr<VQMessage> message) {
  if (!message) return;
  mAttachmentQueue->addTask([this, message] {
    if (!deliverReadAck(message)) return;
    message->setIsReadAcked(true);
    mConversationManager->updateMessage(message);
  });
}

bool VQChatManager::deliverReadAck(const std::shared_ptr<VQMessage>& message) {
  if (!canAcknowledge(*message, kReadAck)) return false;
  // One item for every attempt: a repeat carries the same id, which the
  // server recognises.
  std::unique_ptr<protocol::Message> wire = ackItem(*message, kReadAck);
  int code = 0;
  AckSlot slot(*mSemaphoreTracker);
  const Delivered delivered = deliver(
      kReadAckWaitPrefix + message->msgId(), mConfigManager->loginUserName(),
      [](int) { return Prepared::kReady; }, wire, slot, code);
  return delivered == Delivered::kAnswered && code <= 0;
}

void VQChatManager::asyncSendMessage(const std::shared_ptr<VQMessage>& message) {
  if (message->status() != VQMessageStatus::DELIVERING) {
    message->setStatus(VQMessageStatus::DELIVERING);
    callbackMessageStatusChanged(message, std::make_shared<VQError>(VQError::NO_ERROR));
  }
  const std::string queuedId = message->msgId();
  const std::string userName = mConfigManager->loginUserName();

  bool uploaded = false;
  // Set once the message has failed for good.
  std::shared_ptr<VQError> failure;
  std::unique_ptr<protocol::Message> wire;
  // Every write of the message carries the id it was queued with, also once
  // an acknowledgement has renamed it: the server knows a repeat by that id.
  uint64_t wireId = messageIdNumber(queuedId);
  auto prepare = [&](int attemptsLeft) {
    if (!uploaded) {
      bool fatal = false;
      if (!uploadAttachments(message, attemptsLeft > 0, fatal, failure)) {
        return fatal ? Prepared::kStop : Prepared::kRetry;
      }
      uploaded = true;
    }
    wire = std::make_unique<protocol::Message>(itemAddress(*message), nullptr, wireId);
    buildProtocolMessage(*message, *wire);
    wireId = wire->id();
    if (!protocol::MSync::uploadFits(*wire)) {
      // Grown since it was measured (its uploaded files' addresses, or the
      // caller changed it). Written, it would only cost the connection,
      // again at every attempt.
      VQLog::getInstance().errorStream() << "asyncSendMessage failed: too large for a frame";
      message->setStatus(VQMessageStatus::FAILED);
      failure = tooLargeError();
      return Prepared::kStop;
    }
    return Prepared::kReady;
  };
  int result = 0;
  // Let go of only once the message is stored as ended: an answer that came
  // until then is the send's, a later one finds the message ended
  // (handleSyncAck).
  AckSlot slot(*mSemaphoreTracker);
  Delivered delivered = deliver(kReconnectWaitPrefix + queuedId, userName, prepare, wire, slot, result);
  if (delivered != Delivered::kAnswered) {
    storeSendEnd(message, userName, failure);
    if (slot.release(result) && isSameLoginUser(userName)) delivered = Delivered::kAnswered;
  }
  bool succeeded = false;
  if (delivered == Delivered::kAnswered) {
    succeeded = takeAnswer(message, result, failure);
    storeSendEnd(message, userName, failure);
  }
  // Told once, and only once the end is stored: a caller that reads the
  // conversation when told finds the message as it ended.
  if (succeeded) {
    callbackSuccess(message->callback(), message, false);
  } else if (failure) {
    callbackError(message->callback(), message, failure, false);
  }
  // Logged out meanwhile: onDestroy has marked and stored the message.
  if (!isSameLoginUser(userName)) return;
  // Kept (and cached) only once its failure is on its way to the caller: an
  // answer to the next write is then told after it.
  if (delivered == Delivered::kWrittenThenOffline) {
    rememberUnanswered(message, *wire);
    return;
  }
  std::lock_guard guard(mMessageCache.mutex);
  // The entry was made under the id the message had when it was queued.
  mMessageCache.items.erase(queuedId);
  mMessageCache.items.erase(message->msgId());
}

bool VQChatManager::takeAnswer(const std::shared_ptr<VQMessage>& message, int code,
                               std::shared_ptr<VQError>& failure) {
  if (code <= 0) {
    message->setStatus(VQMessageStatus::SUCCEEDED);
    failure.reset();
    return true;
  }
  VQLog::getInstance().errorStream() << "asyncSendMessage failed, error: " << code;
  message->setStatus(VQMessageStatus::FAILED);
  // The server refuses a message as invalid only for its size.
  failure = code == VQError::MESSAGE_INVALID ? tooLargeError() : std::make_shared<VQError>(code);
  return false;
}

VQChatManager::Delivered VQChatManager::deliver(const std::string& connectKey, const std::string& userName,
                                                const std::function<Prepared(int)>& prepare,
                                                const std::unique_ptr<protocol::Message>& wire, AckSlot& slot,
                                                int& code) {
  auto& log = VQLog::getInstance();
  const VQTunables tunables = VQTunables::current();
  int attemptsLeft = tunables.sendAttempts;
  // The logged-in connection the item was last written on.
  uint64_t session = 0;
  // The last attempt found no connection.
  bool offline = false;
  while (attemptsLeft > 0) {
    --attemptsLeft;
    log.infoStream() << "asyncSendMessage: " << connectKey << " retry = " << attemptsLeft + 1;
    if (!isSameLoginUser(userName)) {
      log.errorStream() << "asyncSendMessage failed: user not login";
      return Delivered::kGaveUp;
    }
    const ConnectionWait connection = waitForConnection(connectKey, tunables.sendConnectionWaitMs);
    if (connection == ConnectionWait::kLoggedOut) {
      log.errorStream() << "asyncSendMessage wait connect failed, user logout";
      return Delivered::kGaveUp;
    }
    offline = connection == ConnectionWait::kTimedOut;
    if (offline) {
      log.errorStream() << "asyncSendMessage wait connect timeout or disconnected, try again";
      continue;
    }
    const Prepared prepared = prepare(attemptsLeft);
    if (prepared == Prepared::kStop) return Delivered::kGaveUp;
    if (prepared == Prepared::kRetry) continue;
    if (!isSameLoginUser(userName)) {
      log.errorStream() << "asyncSendMessage failed: user logout";
      return Delivered::kGaveUp;
    }
    switch (writeAndWait(*wire, slot, session, code, tunables.sendAckWaitMs)) {
      case Delivery::kAcknowledged:
        return Delivered::kAnswered;
      case Delivery::kLoggedOut:
        log.errorStream() << "asyncSendMessage failed, user logout";
        return Delivered::kGaveUp;
      case Delivery::kConnectionLost:
        // The connection went (or came) while waiting: the item waits for
        // the next one and goes out there. Only time-outs use attempts.
        log.errorStream() << "asyncSendMessage connect or disconnect, try again: " << attemptsLeft;
        ++attemptsLeft;
        break;
      case Delivery::kTimedOut:
        log.errorStream() << "asyncSendMessage wait server ack timeout, reconnect and then try again: "
                          << attemptsLeft;
        mSessionManager->reconnect();
        break;
    }
  }
  return session != 0 && offline ? Delivered::kWrittenThenOffline : Delivered::kGaveUp;
}

VQChatManager::ConnectionWait VQChatManager::waitForConnection(const std::string& key,
                                                               int64_t timeoutMs) {
  // The deadline is read off the process clock, as every wait it bounds is.
  const int64_t deadline = VQUtils::monotonicMillis() + timeoutMs;
  for (;;) {
    // Registered before the state is read, so a connect in between is kept.
    mSemaphoreTracker->registerWait(key);
    if (mSessionManager->connectState() == VQSessionManager::kConnected) {
      mSemaphoreTracker->unregisterWait(key);
      return ConnectionWait::kConnected;
    }
    const int64_t left = deadline - VQUtils::monotonicMillis();
    if (left <= 0) {
      mSemaphoreTracker->unregisterWait(key);
      return ConnectionWait::kTimedOut;
    }
    int result = 0;
    const int ended = mSemaphoreTracker->wait(key, result, static_cast<long>(left));
    if (ended == VQSemaphoreTracker::kTimedOut) return ConnectionWait::kTimedOut;
    if (ended == VQSemaphoreTracker::kCancelled && result == kLoggedOut) {
      return ConnectionWait::kLoggedOut;
    }
    // A connect or a disconnect (a refused reconnect, say): the state decides.
  }
}

VQChatManager::Delivery VQChatManager::writeAndWait(const protocol::Message& wire, AckSlot& slot,
                                                    uint64_t& session, int& code, int64_t timeoutMs) {
  // The answer's slot is ready before the frame leaves, so an early answer is
  // kept for it rather than lost.
  if (slot.arm(wire.id(), code)) return Delivery::kAcknowledged;
  if (!mSessionManager->chatClient()->sendSyncOnce(wire, this, -1, true, session)) {
    return Delivery::kConnectionLost;
  }
  const int ended = slot.wait(code, static_cast<long>(timeoutMs));
  if (ended == VQSemaphoreTracker::kCancelled) {
    return code == kLoggedOut ? Delivery::kLoggedOut : Delivery::kConnectionLost;
  }
  if (ended == VQSemaphoreTracker::kTimedOut) return Delivery::kTimedOut;
  return Delivery::kAcknowledged;
}

void VQChatManager::storeSendEnd(const std::shared_ptr<VQMessage>& message, const std::string& userName,
                                 std::shared_ptr<VQError>& failure) {
  // Logged out meanwhile: onDestroy has marked and stored the message.
  if (!isSameLoginUser(userName)) return;
  if (message->status() == VQMessageStatus::DELIVERING) {
    message->setStatus(VQMessageStatus::FAILED);
    failure = std::make_shared<VQError>(VQError::SERVER_NOT_REACHABLE);
  }
  if (!isCmdMessage(*message)) mConversationManager->updateMessage(message);
}

void VQChatManager::rememberUnanswered(const std::shared_ptr<VQMessage>& message,
                                       const protocol::Message& wire) {
  {
    std::lock_guard guard(mUnanswered.mutex);
    mUnanswered.items[wire.id()] = Unanswered{message, protocol::WireHolder<pb::Meta>(wire.pb()), 0};
  }
  cacheMessage(message);
  // A connection that came up meanwhile brought no connect notice for it.
  if (mSessionManager->connectState() == VQSessionManager::kConnected) writeUnanswered();
}

void VQChatManager::writeUnanswered() {
  // The list is copied and written outside its lock: the protocol client
  // calls forgetUnanswered with its own locks held when an answer comes,
  // so holding the list's lock while writing would take the two in both
  // orders. One writer at a time keeps an item from being written twice.
  std::lock_guard writing(mUnansweredWriteLock);
  std::vector<std::pair<uint64_t, Unanswered>> pending;
  {
    std::lock_guard guard(mUnanswered.mutex);
    pending.assign(mUnanswered.items.begin(), mUnanswered.items.end());
  }
  for (auto& [id, unanswered] : pending) {
    const protocol::Message item(*unanswered.item);
    const uint64_t before = unanswered.session;
    const bool written =
        mSessionManager->chatClient()->sendSyncOnce(item, this, -1, true, unanswered.session);
    if (unanswered.session != before) noteUnansweredWritten(id, unanswered.session);
    if (!written) return;
  }
}

void VQChatManager::noteUnansweredWritten(uint64_t id, uint64_t session) {
  std::lock_guard guard(mUnanswered.mutex);
  auto it = mUnanswered.items.find(id);
  if (it != mUnanswered.items.end()) it->second.session = session;
}

void VQChatManager::forgetUnanswered(uint64_t id) {
  std::shared_ptr<VQMessage> message;
  {
    std::lock_guard guard(mUnanswered.mutex);
    auto it = mUnanswered.items.find(id);
    if (it == mUnanswered.items.end()) return;
    message = it->second.message;
    mUnanswered.items.erase(it);
  }
  std::lock_guard guard(mMessageCache.mutex);
  mMessageCache.items.erase(std::to_string(id));
  mMessageCache.items.erase(message->msgId());
}

void VQChatManager::buildProtocolMessage(const VQMessage& message, protocol::Message& wire) {
  wire.setBody(chatBodyOf<protocol::MessageBody>(message, mConfigManager->loginUserName()));
}

void VQChatManager::handleSyncAck(const protocol::SyncDL& ack, int) {
  const protocol::Status* status = ack.status();
  if (status && status->errorCode() != pb::Status::OK) {
    mSemaphoreTracker->notify(std::to_string(ack.metaId()), refusalCode(ack));
    forgetUnanswered(ack.metaId());
    return;
  }
  const auto message = acceptAck(ack);
  if (mSemaphoreTracker->notify(std::to_string(ack.metaId()), VQError::NO_ERROR)) return;
  forgetUnanswered(ack.metaId());
  // No send waits for it: the send ended as failed, and told its caller so,
  // before this answer came. The server has the message, so it is sent
  // after all; its completion was called already, so the change reaches the
  // app as the message's status and the listeners' status notice.
  if (message && message->status() == VQMessageStatus::FAILED) {
    message->setStatus(VQMessageStatus::SUCCEEDED);
    mConversationManager->updateMessage(message);
    callbackMessageStatusChanged(message, std::make_shared<VQError>(VQError::NO_ERROR));
  }
}

int VQChatManager::refusalCode(const protocol::SyncDL& ack) {
  const protocol::Status& status = *ack.status();
  if (status.errorCode() != pb::Status::FAIL) return VQError::SERVER_UNKNOWN_ERROR;
  if (status.reason() == "group not found") return VQError::GROUP_NOT_EXIST;
  if (status.reason() == kMessageTooLargeReason) return VQError::MESSAGE_INVALID;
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

std::shared_ptr<VQMessage> VQChatManager::acceptAck(const protocol::SyncDL& ack) {
  const auto message = findMessage(std::to_string(ack.metaId()));
  if (!message) return nullptr;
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
  return message;
}

}  // namespace velquo
