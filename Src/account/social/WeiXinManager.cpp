/*
 * Carries a WeChat log-in through a chain of callbacks and passes payments and shares to the
 * client. loginSuccessBlock stores the caller's block and opens WeChat; the URL that comes back
 * enters through openURL, which names this object as the responder. onAuthResponse then starts
 * exchangeCode, its reply starts fetchUserInfo, and finishLogin answers the block. A generation
 * number travels through both requests and ties each reply to its log-in. The pay and share blocks
 * have no such number and stay stored until the next call replaces them.
 */
#include "Src/account/social/WeiXinManager.h"

#include "Src/core/data/ValueReading.h"
#include "platform/services/social/CallbackURL.h"

using foundation::Value;

namespace {

// Puts "?" before the first pair and "&" before the others, so a=1 and b=2 give "?a=1&b=2". Only
// the values are escaped; the names must already be fit for a URL.
std::string query(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) {
    text += (text.empty() ? "?" : "&") + std::string(name) + "=" + services::CallbackURL::escape(value);
  }
  return text;
}

// A web API reply the next step can use: a dictionary without WeChat's
// error code, carrying every field named.
bool usable(const Value& reply, std::initializer_list<const char*> fields) {
  if (!reply.isDictionary() || ValueReading::integer(reply, "errcode") != 0) return false;
  for (const char* field : fields) {
    // A field that reads as empty text counts as missing, so no later step runs with an empty
    // token or openid.
    if (ValueReading::text(reply, field).empty()) return false;
  }
  return true;
}

}  // namespace

WeiXinManager::WeiXinManager(PlatformModel model, std::shared_ptr<services::WeChatPlatform> client,
                             AFNetGetData& transport, std::string apiOrigin, std::string appSecret)
    : myModel_(std::move(model)),
      client_(std::move(client)),
      transport_(transport),
      apiOrigin_(std::move(apiOrigin)),
      appSecret_(std::move(appSecret)) {
  // Reads the members, not the parameters, which were moved from above. The client is used at
  // once, so it must not be null.
  client_->registerApp(myModel_.appId, kDescription);
}

void WeiXinManager::loginSuccessBlock(LoginBlock block) {
  loginBlock_ = std::move(block);
  // Replies to requests of an earlier log-in stop matching from here on: with log-in 1 waiting for
  // its token, a second call makes the number 2 and isCurrent(1) turns false.
  ++loginGeneration_;
  if (!client_->isWXAppInstalled()) return showPlatformToast(kNotInstalledMessage);
  client_->sendAuthRequest(kAuthScope, kAuthState);
}

void WeiXinManager::onAuthResponse(int errCode, const std::string& code, const std::string&) {
  if (!loginBlock_) return;
  // A success without a code fails as well, as there would be nothing to exchange.
  if (errCode != services::WeChatPlatform::kErrCodeSuccess || code.empty()) {
    return finishLogin(false, {}, kLoginFailedMessage);
  }
  exchangeCode(code, loginGeneration_);
}

void WeiXinManager::exchangeCode(const std::string& code, std::uint64_t login) {
  const std::string url = apiOrigin_ + kTokenPath +
                          query({{"appid", myModel_.appId},
                                 {"secret", appSecret_},
                                 {"code", code},
                                 {"grant_type", "authorization_code"}});
  // The callback captures a bare this, so it is bound to lifeline_ before the transport gets it; a
  // new request needs the same.
  transport_.startGet(
      url, true, lifeline_.bind(this, [this, login](const AFNetGetData::Task&, const Value& reply, bool, const auto&) {
        // Must come before the reply is judged: finishLogin answers whichever block is stored, so
        // a bad reply to an old log-in would otherwise fail the newer one.
        if (!isCurrent(login)) return;
        if (!usable(reply, {"access_token", "openid"})) return finishLogin(false, {}, kLoginFailedMessage);
        fetchUserInfo(ValueReading::text(reply, "access_token"), ValueReading::text(reply, "openid"), login);
      }));
}

void WeiXinManager::fetchUserInfo(const std::string& accessToken, const std::string& openId, std::uint64_t login) {
  const std::string url = apiOrigin_ + kUserInfoPath + query({{"access_token", accessToken}, {"openid", openId}});
  // The token is captured by value, because the reference passed in does not last until the reply;
  // the profile takes it from there, not from the reply.
  transport_.startGet(url, true,
                      lifeline_.bind(this, [this, login, accessToken](const AFNetGetData::Task&, const Value& reply,
                                                                      bool, const auto&) {
                        if (!isCurrent(login)) return;
                        // Only openid is required. The other fields are copied as they read, so a
                        // user without a picture or a unionid still logs in.
                        if (!usable(reply, {"openid"})) return finishLogin(false, {}, kLoginFailedMessage);
                        PlatformUserMoidel profile;
                        profile.userId = ValueReading::text(reply, "openid");
                        profile.avatar = ValueReading::text(reply, "headimgurl");
                        profile.nickname = ValueReading::text(reply, "nickname");
                        profile.platform = kPlatformName;
                        profile.gender = ValueReading::text(reply, "sex");
                        profile.unionId = ValueReading::text(reply, "unionid");
                        profile.accessToken = accessToken;
                        profile.orginalData = reply;
                        finishLogin(true, profile, kLoginSucceededMessage);
                      }));
}

void WeiXinManager::finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message) {
  // Answered once: a repeated callback URL finds no block.
  LoginBlock block = std::move(loginBlock_);
  // A moved-from std::function has no specified content, so it is set to null for the checks
  // elsewhere. Clearing before the call also lets the block start a new log-in without its new
  // block being wiped.
  loginBlock_ = nullptr;
  if (block) block(success, profile, message);
}

void WeiXinManager::payWithInfo(const Value& order, PayBlock block) {
  payBlock_ = std::move(block);
  if (!client_->isWXAppInstalled()) return showPlatformToast(kNotInstalledMessage);
  if (ValueReading::integer(order, "retcode") != 0) {
    if (payBlock_) payBlock_(false);
    return;
  }
  services::WeChatPayRequest request;
  request.partnerId = ValueReading::text(order, "partnerid");
  request.prepayId = ValueReading::text(order, "prepayid");
  request.nonceStr = ValueReading::text(order, "noncestr");
  // Read as 64 bits and then narrowed: 3000000000 would overflow a signed 32-bit integer but fits
  // the unsigned field.
  request.timeStamp = static_cast<std::uint32_t>(ValueReading::integer64(order, "timestamp"));
  request.package = ValueReading::text(order, "package");
  request.sign = ValueReading::text(order, "sign");
  client_->sendPayRequest(request);
}

void WeiXinManager::onPayResponse(int errCode) {
  // Every code but success becomes false, so the caller cannot tell a cancelled payment from a
  // failed one.
  if (payBlock_) payBlock_(errCode == services::WeChatPlatform::kErrCodeSuccess);
}

// Sends a link to a web page, not the picture: the image serves only as the thumbnail, scaled to
// imageSize, and the image address is not used.
void WeiXinManager::shareImage(const uikit::UIImagePtr& image, const std::string& title,
                               const std::string& description, const std::string&, const std::string& url,
                               ShareBlock completion) {
  shareBlock_ = std::move(completion);
  if (!client_->isWXAppInstalled()) return showPlatformToast(kNotInstalledMessage);
  services::WeChatMediaMessage message;
  message.title = title;
  message.description = description;
  message.thumbImage = imageByScalingToMaxWidth(image, imageSize);
  message.webpageUrl = url;
  // The flag is not reset after the send, so it also holds for the next share unless the caller
  // sets it again.
  client_->sendMessage(message, isFriend ? services::WeChatScene::Timeline : services::WeChatScene::Session);
}

void WeiXinManager::onMessageResponse(int errCode) {
  if (shareBlock_) shareBlock_(errCode == services::WeChatPlatform::kErrCodeSuccess);
}

bool WeiXinManager::openURL(const std::string& url, const std::string&, const Value&) {
  // The client reports the parsed answer through the on...Response methods of the responder given
  // here.
  return client_->handleOpenURL(url, *this);
}
