/*
 * Keeps one set of push settings in memory and exchanges it with the messaging server. Reads and
 * updates both end in applyReply(), which writes the server's record into the settings and the
 * ignored-group list, so the server's answer has the last word. mutex_ guards only the pointer to
 * the settings and is not held during a request.
 */
#include "engine/client/VQClientPush.h"

#include "engine/core/VQChatClient.h"

namespace vqsdk {

namespace {

VQErrorPtr notLogin() { return VQError::errorWithDescription(VQErrorText::kNotLogin, velquo::VQError::USER_NOT_LOGIN); }

// For a request that reported no error yet brought no text, leaving nothing to apply.
VQErrorPtr emptyReply() {
  return VQError::errorWithDescription(VQPushKeys::kServerUnknownError, velquo::VQError::SERVER_UNKNOWN_ERROR);
}

// The engine's request body for the push settings: numbers stay numbers.
velquo::VQHttpRequest::Body requestBody(const foundation::Value& parameters) {
  velquo::VQHttpRequest::Body body;
  for (const auto& [name, value] : parameters.dictionaryValue()) {
    // A number such as 3 is sent as the integer 3; everything else goes out as its string value.
    body.items.emplace(name, value.isNumber() ? velquo::VQAttributeValue(value.intValue())
                                              : velquo::VQAttributeValue(value.stringValue()));
  }
  return body;
}

}  // namespace

VQClientPush::VQClientPush(velquo::VQChatClient* client, std::shared_ptr<VQOptions> options, UsernameSource username)
    : client_(client), options_(std::move(options)), username_(std::move(username)) {}

std::shared_ptr<VQPushOptions> VQClientPush::pushOptions() {
  std::lock_guard lock(mutex_);
  if (!pushOptions_) pushOptions_ = std::make_shared<VQPushOptions>();
  return pushOptions_;
}

// Unlike pushOptions(), this never creates the settings, which lets an update tell "never read"
// from "default values".
std::shared_ptr<VQPushOptions> VQClientPush::existingOptions() const {
  std::lock_guard lock(mutex_);
  return pushOptions_;
}

// Drops only this reference; a caller still holding the old object keeps it, and the next
// pushOptions() makes a new one.
void VQClientPush::clean() {
  std::lock_guard lock(mutex_);
  pushOptions_.reset();
}

bool VQClientPush::isLoggedIn() const { return client_ != nullptr && client_->isLoggedIn(); }

// Calls pushOptions(), which takes mutex_, so it must not be called with that mutex held.
void VQClientPush::applyReply(const std::string& reply) {
  const foundation::Value record = VQPushOptions::lastEntityOfReply(reply);
  if (record.count() == 0) return;
  pushOptions()->setPushOptionsWithDictionary(record);
  VQPushOptions::setIgnoredGroupIdsWithDictionary(record, username_(), *options_->userDefaults());
}

std::shared_ptr<VQPushOptions> VQClientPush::getPushOptionsFromServerWithError(VQErrorPtr* error) {
  VQErrorPtr failure;
  if (!isLoggedIn()) {
    failure = notLogin();
  } else {
    velquo::VQError coreError;
    const std::string reply = client_->getPushOptionsFromServer(coreError);
    failure = VQError::errorWithCoreError(&coreError);
    // An engine error takes precedence; the empty reply is an error of its own only when the
    // request itself succeeded.
    if (!failure && reply.empty()) failure = emptyReply();
    if (!failure) applyReply(reply);
  }
  // Written on success too, so an old error in the caller's variable is replaced by null.
  if (error != nullptr) *error = failure;
  return pushOptions();
}

VQErrorPtr VQClientPush::setApnsNickname(const std::string& nickname) {
  if (!isLoggedIn()) return notLogin();
  const auto options = pushOptions();
  if (nickname == options->nickname()) return nullptr;
  options->setNickname(nickname);
  return updatePushOptionsToServer();
}

VQErrorPtr VQClientPush::updatePushOptionsToServer() {
  const auto options = existingOptions();
  // Settings that were never made hold no change to send, so this counts as success even when
  // logged out.
  if (!options) return nullptr;
  // Tested apart from the login because isLoggedIn() is also false for a null client, which would
  // then be reported as "not logged in".
  if (client_ == nullptr) {
    return VQError::errorWithDescription(VQErrorText::kNotInitialized, velquo::VQError::GENERAL_ERROR);
  }
  if (!isLoggedIn()) return notLogin();
  const auto parameters = requestBody(options->parametersFromPushOptions());
  if (parameters.items.empty()) return nullptr;
  velquo::VQError coreError;
  const std::string reply = client_->updatePushOptions(coreError, parameters);
  if (auto failure = VQError::errorWithCoreError(&coreError)) return failure;
  if (reply.empty()) return emptyReply();
  applyReply(reply);
  return nullptr;
}

}  // namespace vqsdk
