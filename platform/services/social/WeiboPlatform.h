#pragma once
// WeiboPlatform: a simulation of the Weibo app on the device and of the
// client library the app links to reach it: registration, the
// authorisation request, posting a text with an optional picture, and the
// answers read out of the callback URL the app is opened with.
//
// The Weibo app's side is scripted by tests: whether it is installed and
// each answer, which it gives by opening the app's callback URL
// ("wb<app key>://...") with its own source application.
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct WeiboAuthorizeResponse {
  int statusCode = 0;
  std::string userID;
  std::string accessToken;  // empty: not authorised
  std::string expiresIn;
  std::string remindIn;
};

// The responses the client hands to the app's receiver.
class WeiboReceiver {
 public:
  virtual ~WeiboReceiver() = default;
  virtual void didReceiveWeiboRequest() {}
  virtual void didReceiveAuthorizeResponse(const WeiboAuthorizeResponse& response) { (void)response; }
  // statusCode 0: posted.
  virtual void didReceiveSendMessageResponse(int statusCode) { (void)statusCode; }
};

class WeiboPlatform {
 public:
  static constexpr const char* kSourceApplication = "com.sina.weibo";
  static constexpr int kStatusSuccess = 0;
  static constexpr int kStatusUserCancel = -1;
  static constexpr int kStatusSentFail = -2;

  struct AuthorizeRequest {
    std::string redirectURI;
    std::string scope;
  };
  struct SentMessage {
    std::string text;
    std::optional<std::string> imageData;  // JPEG bytes
  };

  // Client side, as the app calls it.
  void enableDebugMode(bool enabled) { debugMode_ = enabled; }
  bool registerApp(const std::string& appKey);
  bool isWeiboAppInstalled() const { return installed_; }
  bool sendAuthorizeRequest(const std::string& redirectURI, const std::string& scope);
  // Without the app and without the install page nothing is sent.
  bool sendMessage(const std::string& text, const std::optional<std::string>& imageData,
                   bool openInstallPageWhenMissing);
  bool handleOpenURL(const std::string& url, WeiboReceiver& receiver);

  // The Weibo app, as tests script it.
  void setInstalled(bool installed) { installed_ = installed; }
  bool debugMode() const { return debugMode_; }
  const std::string& appKey() const { return appKey_; }
  const std::vector<AuthorizeRequest>& authorizeRequests() const { return authorizeRequests_; }
  const std::vector<SentMessage>& sentMessages() const { return sentMessages_; }
  bool answerAuthorize(const std::string& userID, const std::string& accessToken, const std::string& expiresIn,
                       const std::string& remindIn);
  bool refuseAuthorize(int statusCode);
  bool answerSend(int statusCode);
  // Opens the app with `url` under Weibo's source application.
  bool open(const std::string& url) const;

 private:
  bool debugMode_ = true;
  bool installed_ = true;
  std::string appKey_;
  std::vector<AuthorizeRequest> authorizeRequests_;
  std::vector<SentMessage> sentMessages_;
};

}  // namespace services
