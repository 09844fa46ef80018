#pragma once
// WeChatPlatform: a simulation of the WeChat app on the device and of the
// client library the app links to reach it. The client side takes what the
// app sends (registration, authorisation, payment and share requests) and
// reads the WeChat app's answers out of the callback URL the app is opened
// with. The WeChat app's side is scripted by tests: whether it is
// installed, and each answer, which it gives by opening the registered
// app's callback URL ("wx<app id>://...") with its own source application.
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace services {

// The responses the client hands to the app's receiver.
class WeChatResponder {
 public:
  virtual ~WeChatResponder() = default;
  // errCode 0: authorised, with the authorisation code.
  virtual void onAuthResponse(int errCode, const std::string& code, const std::string& state) {
    (void)errCode;
    (void)code;
    (void)state;
  }
  virtual void onMessageResponse(int errCode) { (void)errCode; }
  virtual void onPayResponse(int errCode) { (void)errCode; }
};

struct WeChatMediaMessage {
  std::string title;
  std::string description;
  uikit::UIImagePtr thumbImage;  // may be null
  std::string webpageUrl;        // empty: no web-page object
};

enum class WeChatScene { Session = 0, Timeline = 1 };

struct WeChatPayRequest {
  std::string partnerId;
  std::string prepayId;
  std::string nonceStr;
  std::uint32_t timeStamp = 0;
  std::string package;
  std::string sign;
};

class WeChatPlatform {
 public:
  static constexpr const char* kSourceApplication = "com.tencent.xin";
  static constexpr int kErrCodeSuccess = 0;
  static constexpr int kErrCodeUserCancel = -2;
  static constexpr int kErrCodeAuthDeny = -4;

  struct AuthRequest {
    std::string scope;
    std::string state;
  };
  struct SentMessage {
    WeChatMediaMessage message;
    WeChatScene scene;
  };

  // Client side, as the app calls it.
  bool registerApp(const std::string& appId, const std::string& description);
  bool isWXAppInstalled() const { return installed_; }
  // Each answers whether the request reached the WeChat app.
  bool sendAuthRequest(const std::string& scope, const std::string& state);
  bool sendPayRequest(const WeChatPayRequest& request);
  bool sendMessage(const WeChatMediaMessage& message, WeChatScene scene);
  // Reads an answer out of a callback URL; false for a URL that is not the
  // registered app's or carries no answer the client knows.
  bool handleOpenURL(const std::string& url, WeChatResponder& responder);

  // The WeChat app, as tests script it.
  void setInstalled(bool installed) { installed_ = installed; }
  const std::string& registeredAppId() const { return appId_; }
  const std::vector<AuthRequest>& authRequests() const { return authRequests_; }
  const std::vector<WeChatPayRequest>& payRequests() const { return payRequests_; }
  const std::vector<SentMessage>& sentMessages() const { return sentMessages_; }
  // Each opens the app's callback URL with the answer and answers whether
  // the app handled it.
  bool answerAuth(int errCode, const std::string& code);
  bool answerMessage(int errCode);
  bool answerPay(int errCode);
  // The callback URL of an answer, for tests that open it themselves.
  std::string callbackURL(const std::string& kind, int errCode, const std::string& code = "") const;

 private:
  bool open(const std::string& url) const;

  bool installed_ = true;
  std::string appId_;
  std::string lastState_;
  std::vector<AuthRequest> authRequests_;
  std::vector<WeChatPayRequest> payRequests_;
  std::vector<SentMessage> sentMessages_;
};

}  // namespace services
