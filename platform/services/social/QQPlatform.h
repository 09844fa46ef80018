#pragma once
// QQPlatform: a simulation of the QQ app on the device and of the client
// library the app links to reach it: the authorisation object (log-in
// inside the QQ app, its token, open id and expiry, the profile request),
// and the share interface (news to a QQ chat or to QZone, answered at once
// with a send result code). The profile request is a real HTTPS GET of the
// QQ web API ("/user/get_user_info" on the configured origin) whose answer
// reaches the receiver on the main queue.
//
// The QQ app's side is scripted by tests: whether it is installed, the send
// result code, and each answer, which it gives by opening the app's
// callback URL ("tencent<app id>://...") with its own source application.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpSession.h"

namespace services {

// The events the client hands to the app's receiver.
class QQReceiver {
 public:
  virtual ~QQReceiver() = default;
  virtual void tencentDidLogin() {}
  virtual void tencentDidNotLogin(bool cancelled) { (void)cancelled; }
  virtual void tencentDidNotNetWork() {}
  // retCode 0: the profile dictionary; anything else: a failure.
  virtual void getUserInfoResponse(int retCode, const foundation::Value& profile) {
    (void)retCode;
    (void)profile;
  }
  // The share answer's "result" text; "0" is success.
  virtual void onShareResponse(const std::string& result) { (void)result; }
};

struct QQNews {
  std::string url;
  std::string title;
  std::string description;
  std::string previewImageData;  // JPEG bytes; empty: none
  std::string previewImageURL;   // used when there are no image bytes
};

// The share interface's immediate send results.
enum QQSendResult : int {
  kQQSendSent = 0,
  kQQNotInstalled = 1,
  kQQApiNotSupported = 2,
  kQQMessageTypeInvalid = 3,
  kQQMessageContentNull = 4,
  kQQMessageContentInvalid = 5,
  kQQAppNotRegistered = 6,
  kQQSendFailed = -1,
  kQZoneNotSupportText = 10000,
  kQZoneNotSupportImage = 10001,
};

class QQPlatform : public std::enable_shared_from_this<QQPlatform> {
 public:
  static constexpr const char* kSourceApplication = "com.tencent.mqq";
  // The profile answer's return code when no reply came.
  static constexpr int kProfileTransportFailure = -1;
  static constexpr const char* kProfilePath = "/user/get_user_info";

  struct SentNews {
    QQNews news;
    bool toQZone;
  };

  // `apiOrigin` is the web API's "https://host[:port]".
  QQPlatform(std::string apiOrigin, net::HttpSessionOptions options);

  // Authorisation object.
  void setUpOAuth(const std::string& appId, std::weak_ptr<QQReceiver> receiver);
  void setRedirectURI(const std::string& uri) { redirectURI_ = uri; }
  const std::string& accessToken() const { return accessToken_; }
  const std::string& openId() const { return openId_; }
  double expirationDate() const { return expirationDate_; }
  void setAccessToken(const std::string& token) { accessToken_ = token; }
  void setOpenId(const std::string& openId) { openId_ = openId; }
  void setExpirationDate(double date) { expirationDate_ = date; }
  bool isQQInstalled() const { return installed_; }
  // Log-in inside the QQ app (inSafari false) with the permissions asked.
  bool authorize(const std::vector<std::string>& permissions, bool inSafari);
  // False when it cannot be sent (no token or open id); otherwise the
  // answer comes later to the receiver.
  bool getUserInfo();
  bool handleOAuthOpenURL(const std::string& url);

  // Share interface.
  int sendToQQ(const QQNews& news);
  int sendToQZone(const QQNews& news);
  bool handleShareOpenURL(const std::string& url, QQReceiver& receiver);

  // The QQ app, as tests script it.
  void setInstalled(bool installed) { installed_ = installed; }
  void setSendResult(int code) { sendResult_ = code; }
  const std::string& appId() const { return appId_; }
  const std::vector<std::vector<std::string>>& authRequests() const { return authRequests_; }
  const std::vector<SentNews>& sentNews() const { return sentNews_; }
  bool answerLogin(const std::string& openId, const std::string& accessToken, int expiresInSeconds);
  // Cancelled by the user, or refused.
  bool refuseLogin(bool cancelled);
  bool answerShare(const std::string& result);

 private:
  int send(const QQNews& news, bool toQZone);
  bool open(const std::string& url) const;
  void deliverProfile(int retCode, const foundation::Value& profile) const;

  const std::string apiOrigin_;
  net::HttpSession http_;
  std::string appId_;
  std::weak_ptr<QQReceiver> receiver_;
  std::string redirectURI_;
  std::string accessToken_;
  std::string openId_;
  double expirationDate_ = 0;
  bool installed_ = true;
  int sendResult_ = kQQSendSent;
  std::vector<std::vector<std::string>> authRequests_;
  std::vector<SentNews> sentNews_;
};

}  // namespace services
