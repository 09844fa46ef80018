#pragma once
// The social platforms' web APIs on 127.0.0.1 (HTTPS with a test
// certificate), and the application server's platform log-in and WeChat
// binding checks built on them.
//
// The peer knows the platforms' accounts a test adds. It hands out WeChat
// authorisation codes (each good once) and access tokens, as the platforms'
// apps do, and answers:
//  - WeChat "/sns/oauth2/access_token" (the app's id and secret must match,
//    the code must be fresh) and "/sns/userinfo";
//  - QQ "/user/get_user_info";
//  - Weibo "/2/users/show.json";
//  - kPhoneAuthorizePath ("appid", "openid"): what the WeChat app on the
//    phone is handed when its user confirms a log-in there: {"code": a
//    fresh authorisation code of that account for that app}.
// A request it cannot honour gets the platform's error code in the body
// (WeChat "errcode", QQ "ret", Weibo "error_code"). A test can script the
// next reply of a path instead (a fault). Every request target is recorded.
//
// Thread safety: every public member may be called from any thread while
// the server runs on its own threads.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/common/LocalHttpServer.h"
#include "tests/peers/common/ReplyScript.h"
#include "tests/peers/common/RequestLog.h"

namespace peers {

struct PlatformAccount {
  std::string platform;  // "WX", "QQ" or "sina"
  std::string userId;    // open id (WeChat, QQ) or uid (Weibo)
  std::string unionId;   // WeChat only
  std::string nickname;
  std::string avatar;
  std::string gender;
};

class PlatformWebPeer {
 public:
  static constexpr const char* kWeChat = "WX";
  static constexpr const char* kQQ = "QQ";
  static constexpr const char* kWeibo = "sina";
  static constexpr const char* kPhoneAuthorizePath = "/phone/authorize";
  // The variable through which the app's console reaches that path (the
  // name tools/app/OutsideApps.h reads).
  static constexpr const char* kPhoneAuthorizeVariable = "TL_WECHAT_AUTHORIZE_URL";

  struct AppCredentials {
    std::string weChatAppId;
    std::string weChatAppSecret;
    std::string qqAppId;
  };

  explicit PlatformWebPeer(AppCredentials credentials);
  ~PlatformWebPeer();
  PlatformWebPeer(const PlatformWebPeer&) = delete;
  PlatformWebPeer& operator=(const PlatformWebPeer&) = delete;

  bool startHttps(X509* certificate, EVP_PKEY* key);
  void stop();
  // "https://127.0.0.1:<port>".
  std::string origin() const;

  void addAccount(PlatformAccount account);
  // A one-time WeChat authorisation code for the account's open id.
  std::string issueWeChatCode(const std::string& openId);
  // An access token of the platform's account, as its app hands it out.
  std::string issueToken(const std::string& platform, const std::string& userId);
  // The account a token of `platform` belongs to.
  std::optional<PlatformAccount> tokenOwner(const std::string& platform, const std::string& token) const;

  // The next reply to `path` (a fault), instead of the normal answer.
  void script(const std::string& path, PeerReply reply);
  std::vector<std::string> requestTargets() const;

 private:
  struct Issued {
    std::string platform;
    std::string userId;
  };

  void handle(const httplib::Request& req, httplib::Response& res);
  foundation::Value answer(const std::string& path, const std::map<std::string, std::string>& query);
  foundation::Value weChatToken(const std::map<std::string, std::string>& query);
  foundation::Value profile(const std::string& platform, const std::string& tokenParam, const std::string& idParam,
                            const std::map<std::string, std::string>& query) const;
  std::optional<PlatformAccount> account(const std::string& platform, const std::string& userId) const;

  const AppCredentials credentials_;
  LocalHttpServer server_;
  ReplyScript<PeerReply> scripts_;
  RequestLog<std::string> targets_;

  mutable std::mutex mutex_;
  std::vector<PlatformAccount> accounts_;
  std::map<std::string, std::string> codes_;  // WeChat code -> open id
  std::map<std::string, Issued> tokens_;
  int nextNumber_ = 1;
};

// The application server's checks of a platform's identity: "User"/"pfLogin"
// logs in only when "pf_access_token" is a token of the platform named by
// "pf_type" (1 QQ, 2 Weibo, 3 WeChat) that belongs to "pf_id" (and, for
// WeChat, to "pf_union_id" when given) and "ak" is the MD5 of "pf_id"
// followed by "pf_type"; the reply's "user" is `userFor` of the account.
// "User"/"bindUnionid" binds only when `knownAccessKey` accepts "accesskey"
// and "pf_access_token" is a WeChat token whose account has "unionid".
void installPlatformIdentityChecks(AppServer& server, const PlatformWebPeer& platforms,
                                   std::function<foundation::Value(const PlatformAccount&)> userFor,
                                   std::function<bool(const std::string& accessKey)> knownAccessKey);

}  // namespace peers
