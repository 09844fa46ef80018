/*
 * Plays the web APIs of three social platforms and lets an application server check log-ins
 * against the same accounts. handle() logs each request, prefers a scripted reply and otherwise
 * has answer() route the path to a value that is sent as JSON. Accounts, codes, tokens and their
 * counter are shared between the server's threads and the test under mutex_. A WeChat log-in runs
 * from a code through weChatToken() to a token, which tokenOwner() resolves both for profile() and
 * for the handlers installed at the end.
 */
#include "tests/peers/social/PlatformWebPeer.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdio>

#include "platform/foundation/JSONSerialization.h"

namespace peers {

namespace {

using foundation::Value;

// The platform codes below travel in the JSON body; kNotFound is the one used as an HTTP status.
constexpr int kWeChatInvalidCode = 40029;
constexpr int kWeChatInvalidCredential = 40001;
constexpr int kWeChatInvalidAppSecret = 40125;
constexpr int kQQTokenCheckFailed = 100016;
constexpr int kWeiboTokenInvalid = 21332;
constexpr int kNotFound = 404;
// Only reported to the client as "expires_in"; issued tokens are not timed out.
constexpr int kTokenLifetimeSeconds = 7200;

// A missing parameter and an empty one look the same to callers.
std::string param(const std::map<std::string, std::string>& query, const std::string& name) {
  const auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

Value dictionary(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value dict = Value::makeDictionary();
  for (const auto& [key, value] : entries) dict.setObject(value, key);
  return dict;
}

std::string md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  // Two digits and the terminating zero. The padding matters: byte 10 must become "0a", or the
  // text would be shorter than MD5's 32 digits.
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Gives null for an unknown type, so callers must test the result before making a string of it.
const char* platformOfType(const std::string& type) {
  if (type == "1") return PlatformWebPeer::kQQ;
  if (type == "2") return PlatformWebPeer::kWeibo;
  if (type == "3") return PlatformWebPeer::kWeChat;
  return nullptr;
}

}  // namespace

PlatformWebPeer::PlatformWebPeer(AppCredentials credentials)
    : credentials_(std::move(credentials)),
      server_({LocalHttpServer::Method::Get},
              [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); }) {}

// Members declared after server_, the mutex and the maps among them, are destroyed before it, so
// the server has to be stopped while they still exist.
PlatformWebPeer::~PlatformWebPeer() { stop(); }

bool PlatformWebPeer::startHttps(X509* certificate, EVP_PKEY* key) { return server_.startHttps(certificate, key, 0); }

void PlatformWebPeer::stop() { server_.stop(); }

std::string PlatformWebPeer::origin() const { return server_.origin(); }

// Duplicates are kept, and account() returns the first match, so adding the same platform and id
// again does not replace the earlier entry.
void PlatformWebPeer::addAccount(PlatformAccount account) {
  std::lock_guard lock(mutex_);
  accounts_.push_back(std::move(account));
}

std::string PlatformWebPeer::issueWeChatCode(const std::string& openId) {
  std::lock_guard lock(mutex_);
  // Codes and tokens draw on one counter, so a first code "code-1" may be followed by
  // "token-WX-2". The open id is not checked here, only when the code is exchanged.
  const std::string code = "code-" + std::to_string(nextNumber_++);
  codes_[code] = openId;
  return code;
}

// The account need not exist yet: tokenOwner() looks it up on each use and finds nothing until it
// has been added.
std::string PlatformWebPeer::issueToken(const std::string& platform, const std::string& userId) {
  std::lock_guard lock(mutex_);
  const std::string token = "token-" + platform + "-" + std::to_string(nextNumber_++);
  tokens_[token] = {platform, userId};
  return token;
}

std::optional<PlatformAccount> PlatformWebPeer::tokenOwner(const std::string& platform,
                                                          const std::string& token) const {
  // The id is copied out so that the lock ends before account() takes the same mutex, which is not
  // recursive.
  std::string userId;
  {
    std::lock_guard lock(mutex_);
    const auto found = tokens_.find(token);
    // A token of another platform is treated like an unknown one.
    if (found == tokens_.end() || found->second.platform != platform) return std::nullopt;
    userId = found->second.userId;
  }
  return account(platform, userId);
}

std::optional<PlatformAccount> PlatformWebPeer::account(const std::string& platform, const std::string& userId) const {
  std::lock_guard lock(mutex_);
  for (const PlatformAccount& candidate : accounts_) {
    if (candidate.platform == platform && candidate.userId == userId) return candidate;
  }
  return std::nullopt;
}

void PlatformWebPeer::script(const std::string& path, PeerReply reply) { scripts_.push(path, std::move(reply)); }

std::vector<std::string> PlatformWebPeer::requestTargets() const { return targets_.all(); }

void PlatformWebPeer::handle(const httplib::Request& req, httplib::Response& res) {
  // Logged before anything is decided, so scripted and unknown requests show up as well.
  targets_.add(req.target);
  // A scripted reply skips answer() altogether, so a WeChat code in that request is not used up
  // and still works on a retry.
  if (std::optional<PeerReply> scripted = scripts_.take(req.path)) {
    return server_.send(req, *scripted, "application/json", res);
  }
  std::map<std::string, std::string> query;
  // A name may occur several times in the request; the map keeps the last value.
  for (const auto& [name, value] : req.params) query[name] = value;
  const Value body = answer(req.path, query);
  PeerReply reply;
  // A null value means that no route matched. Refusals by a platform are dictionaries and go out
  // as ordinary replies.
  if (body.isNull()) {
    reply.status = kNotFound;
  } else {
    reply.body = foundation::JSONSerialization::dataWithJSONObject(body).text;
  }
  server_.send(req, reply, "application/json", res);
}

// Call this without holding mutex_, since the helpers it uses lock it themselves.
Value PlatformWebPeer::answer(const std::string& path, const std::map<std::string, std::string>& query) {
  if (path == "/sns/oauth2/access_token") return weChatToken(query);
  if (path == "/sns/userinfo") return profile(kWeChat, "access_token", "openid", query);
  if (path == "/user/get_user_info") {
    // The app id is checked before the token, so a request wrong in both reports the id mismatch.
    if (param(query, "oauth_consumer_key") != credentials_.qqAppId) {
      return dictionary({{"ret", Value(kQQTokenCheckFailed)}, {"msg", Value("client id mismatch")}});
    }
    return profile(kQQ, "access_token", "openid", query);
  }
  if (path == "/2/users/show.json") return profile(kWeibo, "access_token", "uid", query);
  if (path == kPhoneAuthorizePath) {
    const std::string openId = param(query, "openid");
    if (param(query, "appid") != credentials_.weChatAppId || !account(kWeChat, openId)) {
      return dictionary({{"errcode", Value(kWeChatInvalidCredential)}, {"errmsg", Value("invalid appid or account")}});
    }
    // The code goes into codes_ like one issued by the test, so the token path accepts it once.
    return dictionary({{"code", Value(issueWeChatCode(openId))}});
  }
  return Value();
}

Value PlatformWebPeer::weChatToken(const std::map<std::string, std::string>& query) {
  // Checked before the code is looked up, so a wrong id or secret leaves the code usable.
  if (param(query, "appid") != credentials_.weChatAppId || param(query, "secret") != credentials_.weChatAppSecret) {
    return dictionary({{"errcode", Value(kWeChatInvalidAppSecret)}, {"errmsg", Value("invalid appsecret")}});
  }
  std::string openId;
  {
    std::lock_guard lock(mutex_);
    const auto found = codes_.find(param(query, "code"));
    // A wrong grant type gets the same error as an unknown code, and does not use the code up.
    if (param(query, "grant_type") != "authorization_code" || found == codes_.end()) {
      return dictionary({{"errcode", Value(kWeChatInvalidCode)}, {"errmsg", Value("invalid code")}});
    }
    openId = found->second;
    // Found and erased under one lock, so of two requests racing with the same code only one gets
    // a token.
    codes_.erase(found);
  }
  // Runs after the lock is released because account() and issueToken() both take it. If the open
  // id has no account, the code is spent all the same.
  const std::optional<PlatformAccount> owner = account(kWeChat, openId);
  if (!owner) return dictionary({{"errcode", Value(kWeChatInvalidCode)}, {"errmsg", Value("invalid code")}});
  // Each exchange makes a new token and leaves earlier ones valid. The refresh token is built from
  // the open id and is not recorded.
  return dictionary({{"access_token", Value(issueToken(kWeChat, openId))},
                     {"expires_in", Value(kTokenLifetimeSeconds)},
                     {"refresh_token", Value("refresh-" + openId)},
                     {"openid", Value(openId)},
                     {"scope", Value("snsapi_userinfo")},
                     {"unionid", Value(owner->unionId)}});
}

Value PlatformWebPeer::profile(const std::string& platform, const std::string& tokenParam, const std::string& idParam,
                               const std::map<std::string, std::string>& query) const {
  const std::optional<PlatformAccount> owner = tokenOwner(platform, param(query, tokenParam));
  // The token alone is not enough: the id in the query must name the token's owner, so one user's
  // token cannot fetch another's profile. Testing `owner` first keeps an empty optional from being
  // read.
  const bool valid = owner && owner->userId == param(query, idParam);
  if (platform == kWeChat) {
    if (!valid) return dictionary({{"errcode", Value(kWeChatInvalidCredential)}, {"errmsg", Value("invalid credential")}});
    // The account holds gender as text while "sex" is a number: "1" becomes 1, and text that does
    // not start with a number becomes 0.
    return dictionary({{"openid", Value(owner->userId)},
                       {"nickname", Value(owner->nickname)},
                       {"sex", Value(std::atoi(owner->gender.c_str()))},
                       {"headimgurl", Value(owner->avatar)},
                       {"unionid", Value(owner->unionId)}});
  }
  if (platform == kQQ) {
    if (!valid) return dictionary({{"ret", Value(kQQTokenCheckFailed)}, {"msg", Value("access token check failed")}});
    return dictionary({{"ret", Value(0)},
                       {"msg", Value("")},
                       {"nickname", Value(owner->nickname)},
                       {"gender", Value(owner->gender)},
                       {"figureurl_qq_1", Value(owner->avatar)}});
  }
  // Reached for Weibo, the one remaining platform that answer() passes in.
  if (!valid) return dictionary({{"error_code", Value(kWeiboTokenInvalid)}, {"error", Value("invalid_access_token")}});
  // The id is sent as a number and as text; a user id that is not numeric gives 0 in "id" but
  // stays whole in "idstr".
  return dictionary({{"id", Value(std::atoll(owner->userId.c_str()))},
                     {"idstr", Value(owner->userId)},
                     {"name", Value(owner->nickname)},
                     {"screen_name", Value(owner->nickname)},
                     {"gender", Value(owner->gender)},
                     {"profile_image_url", Value(owner->avatar)}});
}

// The handlers keep a reference to `platforms`, which must outlive their use, but hold their own
// copies of the two callbacks.
void installPlatformIdentityChecks(AppServer& server, const PlatformWebPeer& platforms,
                                   std::function<Value(const PlatformAccount&)> userFor,
                                   std::function<bool(const std::string&)> knownAccessKey) {
  server.setHandler("User", "pfLogin", [&platforms, userFor](const AppRequest& request) {
    const char* platform = platformOfType(request.param("pf_type"));
    const std::string id = request.param("pf_id");
    // An unknown "pf_type" leaves no owner and so ends in the refusal below.
    const std::optional<PlatformAccount> owner =
        platform ? platforms.tokenOwner(platform, request.param("pf_access_token")) : std::nullopt;
    // A union id is compared only when the request carries one; without it the token and the id
    // decide.
    const bool unionMatches = !request.has("pf_union_id") || (owner && owner->unionId == request.param("pf_union_id"));
    // For id "42" and type "1", "ak" must be the MD5 of "421" in lower-case hex. `!owner` comes
    // first, so the account is read only when there is one.
    if (!owner || owner->userId != id || !unionMatches || request.param("ak") != md5Hex(id + request.param("pf_type"))) {
      return AppReply::envelope(0, "第三方账号校验失败");
    }
    return AppReply::envelope(1, "登录成功", dictionary({{"user", userFor(*owner)}}));
  });
  server.setHandler("User", "bindUnionid", [&platforms, knownAccessKey](const AppRequest& request) {
    const std::optional<PlatformAccount> owner = platforms.tokenOwner(PlatformWebPeer::kWeChat,
                                                                      request.param("pf_access_token"));
    // The extra test for an empty union id matters because an empty "unionid" would otherwise
    // equal that of an account that has none.
    if (!knownAccessKey(request.param("accesskey")) || !owner || owner->unionId != request.param("unionid") ||
        owner->unionId.empty()) {
      return AppReply::envelope(0, "微信账号校验失败");
    }
    // Only the check is made here; no binding is stored.
    return AppReply::envelope(1, "绑定成功");
  });
}

}  // namespace peers
