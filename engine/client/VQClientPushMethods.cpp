// VQClient's push options, device token, log upload and data migration.
#include "engine/client/VQClient.h"
#include "engine/client/VQClientPush.h"
#include "engine/client/VQDataMigration.h"
#include "engine/client/VQDeviceTokenBinder.h"
#include "engine/core/VQChatClient.h"

namespace vqsdk {

// Needs chatClient_ and options_ to be set. Both parts get the raw engine pointer and a way to ask
// for the user name at the time of use, so a later login as another user is picked up without
// rebuilding them. The closure holds the client weakly, because the client owns the parts, and
// gives an empty name once the client is gone.
void VQClient::makePushParts() {
  std::weak_ptr<VQClient> weak = weak_from_this();
  auto username = [weak] {
    const auto self = weak.lock();
    return self ? self->currentUsername() : std::string();
  };
  push_ = std::make_shared<VQClientPush>(chatClient_.get(), options_, username);
  deviceTokens_ = std::make_shared<VQDeviceTokenBinder>(chatClient_.get(), options_, username);
}

// Needs makePushParts() to have run, which the start ensures before any login. The retry time is
// reset first so that the new login does not inherit the delay that earlier refusals had built up.
void VQClient::bindDeviceTokenAfterLogin() {
  deviceTokens_->resetBindDeviceTokenRetryTime();
  deviceTokens_->bindStoredDeviceToken();
}

// Has no null check of its own; logout() calls it only after finding an engine.
VQErrorPtr VQClient::unbindDeviceToken() { return deviceTokens_->unbindDeviceToken(); }

// The checks cover a client that was never started, since the public event methods reach this
// through cleanClientInfo().
void VQClient::cleanPushParts() {
  if (deviceTokens_) deviceTokens_->clean();
  if (push_) push_->clean();
}

std::shared_ptr<VQPushOptions> VQClient::pushOptions() { return push_ ? push_->pushOptions() : nullptr; }

VQErrorPtr VQClient::bindDeviceToken(const std::optional<foundation::Data>& deviceToken) {
  if (!deviceTokens_) return VQError::errorWithDescription(VQErrorText::kNotInitialized, velquo::VQError::GENERAL_ERROR);
  return deviceTokens_->bindDeviceToken(deviceToken);
}

// Before the start there are no settings to fall back on, so the result is null and not a set of
// default values.
std::shared_ptr<VQPushOptions> VQClient::getPushOptionsFromServerWithError(VQErrorPtr* error) {
  if (!push_) {
    if (error != nullptr) {
      *error = VQError::errorWithDescription(VQErrorText::kNotLogin, velquo::VQError::USER_NOT_LOGIN);
    }
    return nullptr;
  }
  return push_->getPushOptionsFromServerWithError(error);
}

VQErrorPtr VQClient::setApnsNickname(const std::string& nickname) {
  if (!push_) return VQError::errorWithDescription(VQErrorText::kNotLogin, velquo::VQError::USER_NOT_LOGIN);
  return push_->setApnsNickname(nickname);
}

VQErrorPtr VQClient::updatePushOptionsToServer() { return push_ ? push_->updatePushOptionsToServer() : nullptr; }

VQErrorPtr VQClient::uploadLogToServer() {
  // Also covers the missing engine, as isLoggedIn() is false without one; chatClient_ can
  // therefore be used below.
  if (!isLoggedIn()) return VQError::errorWithDescription(VQErrorText::kNotLogin, velquo::VQError::USER_NOT_LOGIN);
  const velquo::VQError result = chatClient_->getChatManager()->uploadLog();
  return VQError::errorWithCoreError(&result);
}

void VQClient::asyncUploadLogToServer(SuccessBlock success, FailureBlock failure) {
  runAsync([](VQClient& client) { return client.uploadLogToServer(); }, std::move(success), std::move(failure));
}

void VQClient::asyncBindDeviceToken(const std::optional<foundation::Data>& deviceToken, SuccessBlock success,
                                    FailureBlock failure) {
  // The token bytes are copied into the task, which may run after the caller's object is gone.
  runAsync([deviceToken](VQClient& client) { return client.bindDeviceToken(deviceToken); }, std::move(success),
           std::move(failure));
}

void VQClient::asyncSetApnsNickname(const std::string& nickname, SuccessBlock success, FailureBlock failure) {
  runAsync([nickname](VQClient& client) { return client.setApnsNickname(nickname); }, std::move(success),
           std::move(failure));
}

void VQClient::asyncGetPushOptionsFromServer(PushOptionsBlock success, FailureBlock failure) {
  // The options travel from the operation to the success block.
  auto options = std::make_shared<std::shared_ptr<VQPushOptions>>();
  // runAsync() carries only an error, so the settings pass through a shared holder: the operation
  // fills it and the success block reads it. Both run one after the other in the same task, so the
  // holder needs no lock. After an error the settings are not delivered, only the failure.
  runAsync(
      [options](VQClient& client) {
        VQErrorPtr error;
        *options = client.getPushOptionsFromServerWithError(&error);
        return error;
      },
      success ? SuccessBlock([options, success] { success(*options); }) : SuccessBlock(), std::move(failure));
}

// Runs on the caller's thread and returns when the migration has ended. The login is required
// because the user name selects whose store is carried over.
bool VQClient::dataMigrationTo3() {
  if (!chatClient_ || !isLoggedIn()) return false;
  VQDataMigration(chatClient_->getDatabase(), currentUsername()).run(VQDataMigration::legacyFolderPath());
  return true;
}

}  // namespace vqsdk
