/*
 * Messages are recorded only while the app counts as installed, and answers are sent as URLs whose
 * scheme is "wb" plus appKey_, so registerApp() has to run before an answer can be recognised. The
 * answer methods fill in a CallbackURL and pass its text to open(), which hands it to the shared
 * UIApplication. handleOpenURL() does the reverse: it checks the scheme, reads the status and
 * picks the receiver method by host.
 */
#include "platform/services/social/WeiboPlatform.h"

#include "platform/foundation/Value.h"
#include "platform/services/social/CallbackURL.h"
#include "platform/uikit/UIApplication.h"

namespace services {

namespace {

constexpr const char* kAuthorizeHost = "authorize";
constexpr const char* kSendHost = "send";
constexpr const char* kRequestHost = "request";

}  // namespace

bool WeiboPlatform::registerApp(const std::string& appKey) {
  appKey_ = appKey;
  return !appKey.empty();
}

bool WeiboPlatform::sendAuthorizeRequest(const std::string& redirectURI, const std::string& scope) {
  // Unlike sendMessage(), this does not look at installed_, so the request is recorded and
  // accepted either way.
  authorizeRequests_.push_back({redirectURI, scope});
  return true;
}

bool WeiboPlatform::sendMessage(const std::string& text, const std::optional<std::string>& imageData,
                                bool openInstallPageWhenMissing) {
  if (!installed_ && !openInstallPageWhenMissing) return false;
  if (installed_) sentMessages_.push_back({text, imageData});
  // Tells whether the message was recorded: with the app missing it is false, whatever the install
  // page flag says.
  return installed_;
}

bool WeiboPlatform::handleOpenURL(const std::string& text, WeiboReceiver& receiver) {
  const std::optional<CallbackURL> url = CallbackURL::parse(text);
  if (!url || appKey_.empty() || url->scheme != "wb" + appKey_) return false;
  // The fallback is a failure code because 0 means success; a missing or unreadable status must
  // not pass as posted or authorised.
  const int statusCode = url->integer("statusCode", kStatusSentFail);
  if (url->host == kAuthorizeHost) {
    // The values are matched to WeiboAuthorizeResponse by position, so their order must follow its
    // fields. Refusals arrive through this call as well, so the receiver has to look at the
    // status.
    receiver.didReceiveAuthorizeResponse({statusCode, url->value("uid"), url->value("access_token"),
                                          url->value("expires_in"), url->value("remind_in")});
  } else if (url->host == kSendHost) {
    receiver.didReceiveSendMessageResponse(statusCode);
  } else if (url->host == kRequestHost) {
    receiver.didReceiveWeiboRequest();
  } else {
    return false;
  }
  return true;
}

bool WeiboPlatform::answerAuthorize(const std::string& userID, const std::string& accessToken,
                                    const std::string& expiresIn, const std::string& remindIn) {
  return open(CallbackURL{"wb" + appKey_,
                          kAuthorizeHost,
                          {{"statusCode", "0"},
                           {"uid", userID},
                           {"access_token", accessToken},
                           {"expires_in", expiresIn},
                           {"remind_in", remindIn}}}
                  .text());
}

bool WeiboPlatform::refuseAuthorize(int statusCode) {
  // Carries the status alone; the user and token keys are absent from the URL.
  return open(CallbackURL{"wb" + appKey_, kAuthorizeHost, {{"statusCode", std::to_string(statusCode)}}}.text());
}

bool WeiboPlatform::answerSend(int statusCode) {
  return open(CallbackURL{"wb" + appKey_, kSendHost, {{"statusCode", std::to_string(statusCode)}}}.text());
}

bool WeiboPlatform::open(const std::string& url) const {
  return uikit::UIApplication::sharedApplication().openURL(url, kSourceApplication, foundation::Value());
}

}  // namespace services
