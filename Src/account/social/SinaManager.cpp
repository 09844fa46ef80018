/*
 * Runs the Weibo log-in as a chain: loginSuccessBlock stores the block and sends the authorisation
 * request, didReceiveAuthorizeResponse turns the answer into a profile request, and the profile
 * reply ends in finishLogin. The pending block and the log-in generation tie these asynchronous
 * steps together. Sharing takes a separate path, with its own stored block that the send response
 * calls. openURL hands the client this object as the receiver of a callback URL.
 */
#include "Src/account/social/SinaManager.h"

#include "Src/core/data/ValueReading.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/social/CallbackURL.h"

using foundation::Value;

namespace {

std::shared_ptr<foundation::UserDefaults> defaults() { return foundation::UserDefaults::standardUserDefaults(); }

// Weibo's gender codes: "m" and "f"; anything else is unknown.
std::string genderText(const Value& reply) {
  const std::string code = ValueReading::text(reply, "gender");
  if (code == "m") return "1";
  if (code == "f") return "2";
  return "0";
}

}  // namespace

SinaManager::SinaManager(PlatformModel model, std::shared_ptr<services::WeiboPlatform> client,
                         AFNetGetData& transport, std::string apiOrigin)
    : myModel_(std::move(model)), client_(std::move(client)), transport_(transport), apiOrigin_(std::move(apiOrigin)) {
  client_->enableDebugMode(false);
  client_->registerApp(myModel_.appId);
  // A token an older build left in plain defaults is dropped.
  defaults()->removeObjectForKey(kAccessTokenKey);
}

void SinaManager::loginSuccessBlock(LoginBlock block) {
  loginBlock_ = std::move(block);
  // Marks replies of earlier log-ins as stale: if log-in 1 is fetching its profile when log-in 2
  // starts, its reply carries 1, finds 2 here and is dropped.
  ++loginGeneration_;
  client_->sendAuthorizeRequest(myModel_.redirectUri, kAuthScope);
}

void SinaManager::didReceiveAuthorizeResponse(const services::WeiboAuthorizeResponse& response) {
  if (!loginBlock_) return;
  if (response.accessToken.empty() || response.userID.empty()) return finishLogin(false, {}, kAuthFailedMessage);
  // These values are stored before the profile is read, so they remain in the defaults even when
  // the profile request then fails.
  defaults()->setObject(response.userID, kUidKey);
  defaults()->setObject(response.expiresIn, kExpiresInKey);
  defaults()->setObject(response.remindIn, kRemindInKey);
  fetchProfile(response.userID, response.accessToken, loginGeneration_);
}

void SinaManager::fetchProfile(const std::string& uid, const std::string& accessToken, std::uint64_t login) {
  using services::CallbackURL;
  const std::string url = apiOrigin_ + kProfilePath + "?uid=" + CallbackURL::escape(uid) +
                          "&access_token=" + CallbackURL::escape(accessToken) + "&count=" + kProfileCount;
  // The completion runs after this method has returned, so it captures the token and generation by
  // value; the token parameter is only a reference.
  transport_.startGet(
      url, true,
      lifeline_.bind(
          this, [this, login, accessToken](const AFNetGetData::Task&, const Value& reply, bool, const auto&) {
            if (login != loginGeneration_ || !loginBlock_) return;
            // An idstr is required because it becomes the profile's userId; a dictionary without
            // one fails the log-in even if it has no error_code.
            if (!reply.isDictionary() || !reply["error_code"].isNull() || ValueReading::text(reply, "idstr").empty()) {
              return finishLogin(false, {}, kLoginFailedMessage);
            }
            defaults()->setObject(ValueReading::text(reply, "screen_name"), kScreenNameKey);
            PlatformUserMoidel profile;
            profile.platform = kPlatformName;
            profile.userId = ValueReading::text(reply, "idstr");
            profile.nickname = ValueReading::text(reply, "name");
            profile.avatar = ValueReading::text(reply, "profile_image_url");
            profile.gender = genderText(reply);
            profile.accessToken = accessToken;
            profile.orginalData = reply;
            finishLogin(true, profile, "");
          }));
}

void SinaManager::finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message) {
  // The block is moved out and the member cleared before the call, so a block that starts another
  // log-in doesn't have its new block wiped on return.
  LoginBlock block = std::move(loginBlock_);
  loginBlock_ = nullptr;
  if (block) block(success, profile, message);
}

void SinaManager::shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string&,
                             const std::string&, const std::string&, ShareBlock completion) {
  shareBlock_ = std::move(completion);
  if (!client_->isWeiboAppInstalled()) return showPlatformToast(kNotInstalledMessage);
  // Stays empty without a picture, which makes the message text only.
  std::optional<std::string> imageData;
  if (image) {
    const foundation::Data jpeg = uikit::UIImageJPEGRepresentation(*image, imageQuality);
    imageData = std::string(jpeg.begin(), jpeg.end());
  }
  client_->sendMessage(title + "\n", imageData, false);
}

void SinaManager::didReceiveSendMessageResponse(int statusCode) {
  if (shareBlock_) shareBlock_(statusCode == services::WeiboPlatform::kStatusSuccess);
}

bool SinaManager::openURL(const std::string& url, const std::string&, const Value&) {
  return client_->handleOpenURL(url, *this);
}
