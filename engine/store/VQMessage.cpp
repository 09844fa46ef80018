/*
 * Creates chat messages and guards their state. Both factories construct the message first, which
 * stamps its times and creates the VQMessagePrivate that writes sender and receiver, and then fill
 * it through the setters before handing out the shared pointer. Accessors hold the message's mutex
 * for their own access alone, so two calls in a row are not one atomic step. Setters of attributes
 * meet in one template, while generated ids draw on a counter shared by all messages of the
 * process.
 */
#include "engine/store/VQMessage.h"

#include "engine/runtime/VQMessageKeys.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

// Ids differ in their last four digits: three of the counter, one random.
constexpr int64_t kIdTimeFactor = 10000;
// The modulus times the factor below equals kIdTimeFactor. The largest tail is 999 * 10 + 9 =
// 9999, so counter and digit together cannot carry into the millisecond part; change these
// constants together.
constexpr int kIdCounterModulus = 1000;
constexpr int kIdCounterFactor = 10;
constexpr int kIdRandomBound = 10;

// Starts at 0 in each process and wraps after 65535. As 65535 % 1000 is 535, the counter digits
// jump from 535 to 000 at the wrap instead of running on to 999.
std::atomic<uint16_t> gIdCounter{0};

}  // namespace

// Writes two members and no braces, so the caller must have opened a JSON object. Sender and
// receiver are fetched under separate locks, and c_str() ends either text at its first NUL.
void VQMessagePrivate::encode(VQJsonWriter& writer) const {
  writer.Key(VQMessageKeys::kFrom);
  writer.String(mMessage.from().c_str());
  writer.Key(VQMessageKeys::kTo);
  writer.String(mMessage.to().c_str());
}

VQMessage::VQMessage(int32_t chatType) : VQMessage(generateMessageId(), chatType) {}

// Members are initialised in the order the class declares them, and mTimestamp stands before
// mServerTime; swapping those declarations would copy an unset value. The VQMessagePrivate gets a
// reference to this message, which stays valid because the message owns it and cannot be copied.
VQMessage::VQMessage(const std::string& msgId, int32_t chatType)
    : mMsgId(msgId),
      mChatType(chatType),
      mTimestamp(VQUtils::currentTimeMillis()),
      mServerTime(mTimestamp),
      mPrivate(std::make_unique<VQMessagePrivate>(*this)) {}

VQMessage::~VQMessage() = default;

std::string VQMessage::generateMessageId() {
  const int64_t millis = VQUtils::currentTimeMillis();
  // The atomic add hands concurrent callers different counter values, so ids made in the same
  // millisecond differ in their counter digits until 1000 further draws or the wrap bring a value
  // back.
  const uint16_t counter = gIdCounter.fetch_add(1);
  const int digit = VQUtils::random(kIdRandomBound);
  // With millis 1700000000123, counter 1234 and digit 7 this gives 17000000001230000 + 234 * 10 +
  // 7 = 17000000001232347. The multiplication by the time factor runs in 64 bits because millis is
  // int64_t.
  const int64_t id =
      millis * kIdTimeFactor + (counter % kIdCounterModulus) * kIdCounterFactor + digit;
  return VQUtils::int64ToString(id);
}

// The status is not set here and keeps the member default, PENDING. A null body yields a message
// without bodies, since addBody skips it.
std::shared_ptr<VQMessage> VQMessage::createSendMessage(const std::string& from,
                                                        const std::string& to,
                                                        const std::shared_ptr<VQMessageBody>& body,
                                                        int32_t chatType) {
  auto message = std::make_shared<VQMessage>(chatType);
  message->setFrom(from);
  message->setTo(to);
  message->setIsRead(true);
  message->setIsReadAcked(false);
  message->setIsDeliverAcked(false);
  message->addBody(body);
  message->setConversationId(to);
  message->setMsgDirection(VQMessageDirection::SEND);
  return message;
}

std::shared_ptr<VQMessage> VQMessage::createReceiveMessage(
    const std::string& from, const std::string& to, const std::shared_ptr<VQMessageBody>& body,
    int32_t chatType, const std::string& msgId) {
  auto message = std::make_shared<VQMessage>(msgId.empty() ? generateMessageId() : msgId, chatType);
  message->setFrom(from);
  message->setTo(to);
  message->setIsRead(false);
  message->setIsReadAcked(false);
  message->setIsDeliverAcked(false);
  message->addBody(body);
  message->setStatus(VQMessageStatus::SUCCEEDED);
  // The conversation is the sender whatever chatType says; a caller that wants another one must
  // set it afterwards.
  message->setConversationId(from);
  message->setMsgDirection(VQMessageDirection::RECEIVE);
  return message;
}

// Like the other text getters, this returns a copy: a reference would be read after the lock is
// released, while a setter might be changing the string.
std::string VQMessage::msgId() const {
  std::lock_guard lock(mLock);
  return mMsgId;
}
void VQMessage::setMsgId(const std::string& msgId) {
  std::lock_guard lock(mLock);
  mMsgId = msgId;
}
std::string VQMessage::from() const {
  std::lock_guard lock(mLock);
  return mFrom;
}
void VQMessage::setFrom(const std::string& from) {
  std::lock_guard lock(mLock);
  mFrom = from;
}
std::string VQMessage::to() const {
  std::lock_guard lock(mLock);
  return mTo;
}
void VQMessage::setTo(const std::string& to) {
  std::lock_guard lock(mLock);
  mTo = to;
}
std::string VQMessage::conversationId() const {
  std::lock_guard lock(mLock);
  return mConversationId;
}
void VQMessage::setConversationId(const std::string& conversationId) {
  std::lock_guard lock(mLock);
  mConversationId = conversationId;
}
int32_t VQMessage::status() const {
  std::lock_guard lock(mLock);
  return mStatus;
}
void VQMessage::setStatus(int32_t status) {
  std::lock_guard lock(mLock);
  mStatus = status;
}
int32_t VQMessage::chatType() const {
  std::lock_guard lock(mLock);
  return mChatType;
}
void VQMessage::setChatType(int32_t chatType) {
  std::lock_guard lock(mLock);
  mChatType = chatType;
}
int32_t VQMessage::msgDirection() const {
  std::lock_guard lock(mLock);
  return mDirection;
}
void VQMessage::setMsgDirection(int32_t direction) {
  std::lock_guard lock(mLock);
  mDirection = direction;
}
bool VQMessage::isRead() const {
  std::lock_guard lock(mLock);
  return mIsRead;
}
void VQMessage::setIsRead(bool isRead) {
  std::lock_guard lock(mLock);
  mIsRead = isRead;
}
bool VQMessage::isListened() const {
  std::lock_guard lock(mLock);
  return mIsListened;
}
void VQMessage::setIsListened(bool isListened) {
  std::lock_guard lock(mLock);
  mIsListened = isListened;
}
bool VQMessage::isReadAcked() const {
  std::lock_guard lock(mLock);
  return mIsReadAcked;
}
void VQMessage::setIsReadAcked(bool isReadAcked) {
  std::lock_guard lock(mLock);
  mIsReadAcked = isReadAcked;
}
bool VQMessage::isDeliverAcked() const {
  std::lock_guard lock(mLock);
  return mIsDeliverAcked;
}
void VQMessage::setIsDeliverAcked(bool isDeliverAcked) {
  std::lock_guard lock(mLock);
  mIsDeliverAcked = isDeliverAcked;
}
int64_t VQMessage::timestamp() const {
  std::lock_guard lock(mLock);
  return mTimestamp;
}
void VQMessage::setTimestamp(int64_t timestamp) {
  std::lock_guard lock(mLock);
  mTimestamp = timestamp;
}
// Equals the local creation time until setServerTime is called; setTimestamp does not move it.
int64_t VQMessage::serverTime() const {
  std::lock_guard lock(mLock);
  return mServerTime;
}
void VQMessage::setServerTime(int64_t serverTime) {
  std::lock_guard lock(mLock);
  mServerTime = serverTime;
}
// The returned pointer shares ownership, so the callback stays alive for the caller even if
// another thread replaces it meanwhile.
std::shared_ptr<VQCallback> VQMessage::callback() const {
  std::lock_guard lock(mLock);
  return mCallback;
}
void VQMessage::setCallback(const std::shared_ptr<VQCallback>& callback) {
  std::lock_guard lock(mLock);
  mCallback = callback;
}

// The copy is a snapshot: bodies added or cleared later do not disturb a caller that is looping
// over it.
VQMessage::BodyList VQMessage::bodies() const {
  std::lock_guard lock(mLock);
  return mBodies;
}

void VQMessage::clearBodies() {
  std::lock_guard lock(mLock);
  mBodies.clear();
}

void VQMessage::addBody(const std::shared_ptr<VQMessageBody>& body) {
  if (!body) return;
  std::lock_guard lock(mLock);
  mBodies.push_back(body);
}

// The argument type T selects the VQAttributeValue constructor or setValue overload. Lookup and
// change happen under one lock, so two threads setting a new name cannot both insert it. An
// existing object is kept, which means that holders of an earlier ext() copy see the new value
// too.
template <typename T>
void VQMessage::setAttributeValue(const std::string& name, const T& value) {
  std::lock_guard lock(mLock);
  auto it = mExt.find(name);
  if (it == mExt.end()) {
    mExt.emplace(name, std::make_shared<VQAttributeValue>(value));
  } else {
    it->second->setValue(value);
  }
}

void VQMessage::setAttribute(const std::string& name, bool value) {
  setAttributeValue(name, value);
}
void VQMessage::setAttribute(const std::string& name, int value) { setAttributeValue(name, value); }
void VQMessage::setAttribute(const std::string& name, unsigned int value) {
  setAttributeValue(name, value);
}
void VQMessage::setAttribute(const std::string& name, int64_t value) {
  setAttributeValue(name, value);
}
void VQMessage::setAttribute(const std::string& name, float value) {
  setAttributeValue(name, value);
}
void VQMessage::setAttribute(const std::string& name, double value) {
  setAttributeValue(name, value);
}
void VQMessage::setAttribute(const std::string& name, const std::string& value) {
  setAttributeValue(name, value);
}
// Without this overload a literal would pick the bool one, as C++ prefers the built-in
// pointer-to-bool conversion to building a std::string. The value must point to NUL-terminated
// text.
void VQMessage::setAttribute(const std::string& name, const char* value) {
  setAttributeValue(name, std::string(value));
}
void VQMessage::setAttribute(const std::string& name, const VQJsonString& value) {
  setAttributeValue(name, value);
}

void VQMessage::clearAttributes() {
  std::lock_guard lock(mLock);
  mExt.clear();
}

VQMessage::AttributeMap VQMessage::ext() const {
  std::lock_guard lock(mLock);
  return mExt;
}

void VQMessage::forEachAttribute(
    const std::function<void(const std::string&, const VQAttributeValue&)>& visit) const {
  std::lock_guard lock(mLock);
  for (const auto& [name, value] : mExt) {
    // The visitor receives a reference, so an entry without an object has to be skipped.
    if (value) visit(name, *value);
  }
}

}  // namespace velquo
