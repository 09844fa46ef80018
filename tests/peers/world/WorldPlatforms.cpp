// The world's platform log-in and WeChat binding: a platform's word is
// taken only from its own web API, asked as a server asks it.
#include <httplib.h>

#include <algorithm>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "tests/peers/world/LocalWorld.h"
#include "tests/peers/world/WorldReplies.h"

namespace peers {
namespace {

using foundation::Value;

// The values of pf_type that confirmedByPlatform knows. With a type other than these three it
// returns before a request is sent.
constexpr const char* kQQType = "1";
constexpr const char* kWeiboType = "2";
constexpr const char* kWeChatType = "3";
// Seconds the world waits for a platform's answer.
constexpr time_t kPlatformSeconds = 10;

}  // namespace

// Replaces the settings under mutex_, because confirmedByPlatform copies them under the same mutex
// and must not see half of an update.
void LocalWorld::setPlatformWebAPI(PlatformWebAPI api) {
  std::lock_guard lock(mutex_);
  platformWebAPI_ = std::move(api);
}

std::vector<PlatformAccount> LocalWorld::platformAccounts() const {
  std::vector<PlatformAccount> accounts;
  for (const WorldTraveller& traveller : travellers_) {
    // An empty platform marks a traveller without a platform account, so the list may be shorter
    // than travellers_.
    if (!traveller.platformAccount.platform.empty()) accounts.push_back(traveller.platformAccount);
  }
  return accounts;
}

bool LocalWorld::boundWeChat(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  return weChatBindings_.count(uid) != 0;
}

// Asks the platform for the profile behind the token and compares it with the id claimed. A
// missing setting, a failed connection, an error code and a foreign id all come back as nullopt,
// so callers cannot tell them apart.
std::optional<PlatformAccount> LocalWorld::confirmedByPlatform(const std::string& type, const std::string& id,
                                                               const std::string& token) const {
  PlatformWebAPI api;
  {
    // The lock covers the copy only. The request below may wait up to kPlatformSeconds to connect
    // and again to read, and would otherwise block other users of mutex_ that long.
    std::lock_guard lock(mutex_);
    api = platformWebAPI_;
  }
  if (api.origin.empty() || id.empty() || token.empty()) return std::nullopt;
  std::string path;
  const char* platform = nullptr;
  if (type == kWeChatType) {
    platform = PlatformWebPeer::kWeChat;
    path = "/sns/userinfo?" + httplib::detail::params_to_query_str({{"access_token", token}, {"openid", id}});
  } else if (type == kQQType) {
    platform = PlatformWebPeer::kQQ;
    path = "/user/get_user_info?" + httplib::detail::params_to_query_str(
                                        {{"access_token", token}, {"oauth_consumer_key", api.qqAppId}, {"openid", id}});
  } else if (type == kWeiboType) {
    platform = PlatformWebPeer::kWeibo;
    path = "/2/users/show.json?" + httplib::detail::params_to_query_str({{"access_token", token}, {"uid", id}});
  } else {
    return std::nullopt;
  }
  httplib::Client client(api.origin);
  // The platform's certificate is verified against caFile. If that fails there is no reply, and
  // the account stays unconfirmed.
  client.set_ca_cert_path(api.caFile);
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(kPlatformSeconds);
  client.set_read_timeout(kPlatformSeconds);
  const auto reply = client.Get(path);
  // A failed transport leaves reply empty, so it has to be tested before its status is read.
  if (!reply || reply->status != 200) return std::nullopt;
  const Value body = foundation::JSONSerialization::JSONObjectWithData(reply->body).value;
  // Each platform answers a token it does not honour with its own error code.
  if (body.containsKey("errcode") || body.containsKey("error_code") || body["ret"].intValue() != 0) return std::nullopt;
  PlatformAccount account;
  account.platform = platform;
  account.userId = type == kWeChatType ? body["openid"].stringValue()
                   : type == kWeiboType ? body["idstr"].stringValue()
                                        : id;  // QQ's profile answers for the openid it was asked about
  account.unionId = body["unionid"].stringValue();
  account.nickname = type == kWeiboType ? body["screen_name"].stringValue() : body["nickname"].stringValue();
  // A token issued to another WeChat or Weibo user yields that user's id here and is turned down.
  if (account.userId != id) return std::nullopt;
  return account;
}

// The digest is compared first, so a wrong one costs no request to the platform. For id
// "wx-open-wei" and type "3" it is the MD5 of "wx-open-wei3".
AppReply LocalWorld::platformLogin(const AppRequest& request) {
  const std::string type = request.param("pf_type");
  const std::string id = request.param("pf_id");
  if (request.param("ak") != foundation::Digest::md5(id + type)) return refusal(kPlatformCheckFailedMessage);
  const std::optional<PlatformAccount> confirmed = confirmedByPlatform(type, id, request.param("pf_access_token"));
  // The union id is compared only when the request carries one.
  if (!confirmed || (request.has("pf_union_id") && confirmed->unionId != request.param("pf_union_id"))) {
    return refusal(kPlatformCheckFailedMessage);
  }
  // Platform and id are matched together, since two platforms may use the same id.
  const auto traveller = std::find_if(travellers_.begin(), travellers_.end(), [&](const WorldTraveller& t) {
    return t.platformAccount.platform == confirmed->platform && t.platformAccount.userId == id;
  });
  if (traveller == travellers_.end()) return refusal(kNoPlatformAccountMessage);
  return welcome(*traveller);
}

AppReply LocalWorld::bindWeChat(const AppRequest& request) {
  const WorldTraveller* me = request.has("accesskey") ? caller(request) : nullptr;
  if (!me) return refusal(kNotLoggedInMessage);
  const std::string unionId = request.param("unionid");
  const std::optional<PlatformAccount> confirmed =
      confirmedByPlatform(kWeChatType, request.param("pf_id"), request.param("pf_access_token"));
  if (!confirmed || unionId.empty() || confirmed->unionId != unionId) return refusal(kWeChatCheckFailedMessage);
  // Taken only now because confirmedByPlatform locks mutex_ itself. Binding again overwrites the
  // earlier union id.
  std::lock_guard lock(mutex_);
  weChatBindings_[me->id] = unionId;
  return accepted(kWeChatBoundMessage);
}

}  // namespace peers
