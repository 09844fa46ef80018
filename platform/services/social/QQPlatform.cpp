/*
 * Plays both the client library and the QQ app. The scripted answers build a callback address and
 * open it through the shared application; the two open-URL handlers check such an address's scheme
 * and host and tell a receiver. A successful log-in stores the token and open id that getUserInfo
 * needs. Call setUpOAuth first, because the scheme contains the application id and the handlers
 * refuse an empty one.
 */
#include "platform/services/social/QQPlatform.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/services/social/CallbackURL.h"
#include "platform/uikit/UIApplication.h"

namespace services {

namespace {

constexpr const char* kOAuthHost = "oauth";
constexpr const char* kShareHost = "share";

std::string escaped(const std::string& text) { return CallbackURL::escape(text); }

}  // namespace

QQPlatform::QQPlatform(std::string apiOrigin, net::HttpSessionOptions options)
    : apiOrigin_(std::move(apiOrigin)), http_(std::move(options)) {}

void QQPlatform::setUpOAuth(const std::string& appId, std::weak_ptr<QQReceiver> receiver) {
  appId_ = appId;
  receiver_ = std::move(receiver);
}

bool QQPlatform::authorize(const std::vector<std::string>& permissions, bool) {
  if (!installed_) return false;
  // Only the request is recorded here; the outcome comes when a test calls answerLogin or
  // refuseLogin.
  authRequests_.push_back(permissions);
  return true;
}

bool QQPlatform::getUserInfo() {
  if (accessToken_.empty() || openId_.empty()) return false;
  const std::string url = apiOrigin_ + kProfilePath + "?access_token=" + escaped(accessToken_) +
                          "&oauth_consumer_key=" + escaped(appId_) + "&openid=" + escaped(openId_);
  // The pending request does not keep this object alive through the capture. The object must be
  // owned by a shared_ptr, or this pointer is empty and the answer is dropped.
  const std::weak_ptr<const QQPlatform> weak = weak_from_this();
  http_.get(url, [weak](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
    foundation::Value profile;
    int retCode = kProfileTransportFailure;
    if (result.ok()) {
      profile = foundation::JSONSerialization::JSONObjectWithData(result.body).value;
      // A reply that is not a dictionary, or has no return code, is a failure.
      retCode = profile.isDictionary() && !profile["ret"].isNull() ? static_cast<int>(profile["ret"].integerValue())
                                                                   : kProfileTransportFailure;
    }
    // The object's state belongs to the main thread, so its receiver is looked up there and not in
    // the HTTP callback.
    foundation::DispatchQueue::main()->async([weak, retCode, profile] {
      if (const auto self = weak.lock()) self->deliverProfile(retCode, profile);
    });
  });
  return true;
}

void QQPlatform::deliverProfile(int retCode, const foundation::Value& profile) const {
  if (const auto receiver = receiver_.lock()) receiver->getUserInfoResponse(retCode, profile);
}

bool QQPlatform::handleOAuthOpenURL(const std::string& text) {
  const std::optional<CallbackURL> url = CallbackURL::parse(text);
  // False means the address is not for this handler; a failed log-in still returns true below.
  if (!url || appId_.empty() || url->scheme != "tencent" + appId_ || url->host != kOAuthHost) return false;
  const auto receiver = receiver_.lock();
  const int ret = url->integer("ret", kProfileTransportFailure);
  // A ret of 0 is not enough: a missing token or open id also counts as a failed log-in, and an
  // absent ret reads as -1. Credentials stored earlier then stay as they were.
  if (ret != 0 || url->value("access_token").empty() || url->value("openid").empty()) {
    if (receiver) receiver->tencentDidNotLogin(url->value("cancelled") == "1");
    return true;
  }
  // Stored before the receiver is told, so tencentDidLogin can call getUserInfo at once.
  accessToken_ = url->value("access_token");
  openId_ = url->value("openid");
  // An expires_in of 3600 puts the expiry 3600 seconds past the current clock value; a missing one
  // makes it the current time.
  expirationDate_ = foundation::Clock::current() + url->integer("expires_in", 0);
  if (receiver) receiver->tencentDidLogin();
  return true;
}

int QQPlatform::sendToQQ(const QQNews& news) { return send(news, false); }

int QQPlatform::sendToQZone(const QQNews& news) { return send(news, true); }

int QQPlatform::send(const QQNews& news, bool toQZone) {
  if (!installed_) return kQQNotInstalled;
  // A scripted failure code is returned without recording the news, so sentNews lists only what
  // was reported as sent.
  if (sendResult_ == kQQSendSent) sentNews_.push_back({news, toQZone});
  return sendResult_;
}

bool QQPlatform::handleShareOpenURL(const std::string& text, QQReceiver& receiver) {
  const std::optional<CallbackURL> url = CallbackURL::parse(text);
  if (!url || appId_.empty() || url->scheme != "tencent" + appId_ || url->host != kShareHost) return false;
  // The answer goes to the receiver passed in, not the stored one; an address without a result
  // passes on an empty text.
  receiver.onShareResponse(url->value("result"));
  return true;
}

bool QQPlatform::answerLogin(const std::string& openId, const std::string& accessToken, int expiresInSeconds) {
  return open(CallbackURL{"tencent" + appId_,
                          kOAuthHost,
                          {{"ret", "0"},
                           {"openid", openId},
                           {"access_token", accessToken},
                           {"expires_in", std::to_string(expiresInSeconds)}}}
                  .text());
}

bool QQPlatform::refuseLogin(bool cancelled) {
  // The -1 leads handleOAuthOpenURL into its failure branch, where "1" becomes cancelled = true
  // for the receiver.
  return open(CallbackURL{"tencent" + appId_, kOAuthHost, {{"ret", "-1"}, {"cancelled", cancelled ? "1" : "0"}}}
                  .text());
}

bool QQPlatform::answerShare(const std::string& result) {
  return open(CallbackURL{"tencent" + appId_, kShareHost, {{"result", result}}}.text());
}

bool QQPlatform::open(const std::string& url) const {
  return uikit::UIApplication::sharedApplication().openURL(url, kSourceApplication, foundation::Value());
}

}  // namespace services
