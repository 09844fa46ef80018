/*
 * Requests are recorded in vectors while the app counts as installed, and answers come back as
 * URLs whose scheme is "wx" plus appId_ and whose host names the kind of answer. The answer
 * methods build such a URL with callbackURL() and open it through the shared UIApplication;
 * handleOpenURL() is the reading end and turns the host into a responder call. Both ends use
 * appId_, so registerApp() has to run first.
 */
#include "platform/services/social/WeChatPlatform.h"

#include "platform/services/social/CallbackURL.h"
#include "platform/uikit/UIApplication.h"

namespace services {

namespace {

constexpr const char* kAuthHost = "oauth";
constexpr const char* kMessageHost = "message";
constexpr const char* kPayHost = "pay";
// The WeChat app asking something of the app (not an answer).
constexpr const char* kRequestHost = "request";

}  // namespace

bool WeChatPlatform::registerApp(const std::string& appId, const std::string&) {
  // An empty id is stored too, and handleOpenURL() then refuses every URL until a real one is
  // registered.
  appId_ = appId;
  return !appId.empty();
}

bool WeChatPlatform::sendAuthRequest(const std::string& scope, const std::string& state) {
  if (!installed_) return false;
  authRequests_.push_back({scope, state});
  // Overwritten by each request: after requests with states "a" and "b", a built answer carries
  // "b".
  lastState_ = state;
  return true;
}

bool WeChatPlatform::sendPayRequest(const WeChatPayRequest& request) {
  if (!installed_) return false;
  payRequests_.push_back(request);
  return true;
}

bool WeChatPlatform::sendMessage(const WeChatMediaMessage& message, WeChatScene scene) {
  if (!installed_) return false;
  sentMessages_.push_back({message, scene});
  return true;
}

bool WeChatPlatform::handleOpenURL(const std::string& text, WeChatResponder& responder) {
  const std::optional<CallbackURL> url = CallbackURL::parse(text);
  // The empty id needs its own test, since a bare "wx" scheme would otherwise match.
  if (!url || appId_.empty() || url->scheme != "wx" + appId_) return false;
  // An answer without a readable code is not a success.
  const int errCode = url->integer("errCode", kErrCodeAuthDeny);
  if (url->host == kAuthHost) {
    responder.onAuthResponse(errCode, url->value("code"), url->value("state"));
  } else if (url->host == kMessageHost) {
    responder.onMessageResponse(errCode);
  } else if (url->host == kPayHost) {
    responder.onPayResponse(errCode);
  } else if (url->host != kRequestHost) {
    // The request host skips this branch: it counts as handled although no responder method is
    // called.
    return false;
  }
  return true;
}

std::string WeChatPlatform::callbackURL(const std::string& kind, int errCode, const std::string& code) const {
  CallbackURL url{"wx" + appId_, kind, {{"errCode", std::to_string(errCode)}}};
  if (kind == kAuthHost) {
    // A refusal can be built with an empty code: the key is left out, while the state is still
    // sent back.
    if (!code.empty()) url.query["code"] = code;
    url.query["state"] = lastState_;
  }
  return url.text();
}

bool WeChatPlatform::answerAuth(int errCode, const std::string& code) {
  return open(callbackURL(kAuthHost, errCode, code));
}

bool WeChatPlatform::answerMessage(int errCode) { return open(callbackURL(kMessageHost, errCode)); }

bool WeChatPlatform::answerPay(int errCode) { return open(callbackURL(kPayHost, errCode)); }

bool WeChatPlatform::open(const std::string& url) const {
  return uikit::UIApplication::sharedApplication().openURL(url, kSourceApplication, foundation::Value());
}

}  // namespace services
