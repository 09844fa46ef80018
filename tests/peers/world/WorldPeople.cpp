// The world's people: profiles, follows, fans, bans, search, reports.
#include <algorithm>
#include <cctype>

#include "tests/peers/appserver/ListPaging.h"
#include "tests/peers/world/LocalWorld.h"
#include "tests/peers/world/WorldReplies.h"

namespace peers {
namespace {

using foundation::Value;

constexpr long kPeoplePageLimit = 20;
// Only this value follows; doFocus treats any other type as a request to unfollow.
constexpr const char* kFollowType = "1";
// Only this value bans; any other type lifts the ban.
constexpr const char* kBanType = "0";

std::string lowered(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // non-ASCII names can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Text made only of blanks gives an empty string, which the handlers use as their test for
// "nothing entered". For "  ab " the first kept position is 2 and the last is 3, so two characters
// are copied.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// One method, people(), serves both myFans and myFocus; the flag picks which side of a follow is
// listed.
void LocalWorld::installPeople(AppServer& server) {
  server.setHandler("User", "hommePage", [this](const AppRequest& r) { return homePage(r); });
  server.setHandler("User", "search", [this](const AppRequest& r) { return search(r); });
  server.setHandler("User", "myFans", [this](const AppRequest& r) { return people(r, true); });
  server.setHandler("User", "myFocus", [this](const AppRequest& r) { return people(r, false); });
  server.setHandler("User", "doFocus", [this](const AppRequest& r) { return doFocus(r); });
  server.setHandler("Forbidden", "blackList", [this](const AppRequest& r) { return blackList(r); });
  server.setHandler("Forbidden", "forbiddenRoomTalk", [this](const AppRequest& r) { return ban(r); });
  server.setHandler("User", "editUserInfo", [this](const AppRequest& r) { return editUserInfo(r); });
  server.setHandler("User", "authUser", [this](const AppRequest& r) { return authorise(r); });
  server.setHandler("Index", "report", [this](const AppRequest& r) {
    if (!caller(r)) return refusal(kNotLoggedInMessage);
    // Checks only that the reported person exists; the report itself is not stored.
    return traveller(r.param("object_id")) ? accepted("举报成功，我们会尽快处理") : refusal(kNoSuchPersonMessage);
  });
  server.setHandler("Index", "feedback", [](const AppRequest& r) {
    return trimmed(r.param("cont")).empty() ? refusal("请填写反馈内容") : accepted("感谢你的反馈");
  });
  server.setHandler("Index", "badwords", [this](const AppRequest&) {
    return accepted("", Value::Dictionary{{"deny", badWords_}});
  });
  server.setHandler("Index", "iosAd", [](const AppRequest&) { return accepted(""); });
}

// Takes no lock, so the caller must hold mutex_. The order of the arguments matters: a follow in
// one direction says nothing about the other.
bool LocalWorld::follows(const std::string& follower, const std::string& followed) const {
  return follows_.count({follower, followed}) != 0;
}

// The locking entrance for callers outside; code that already holds mutex_ uses countryDicLocked
// directly.
Value LocalWorld::countryDic(const std::string& code) const {
  std::lock_guard lock(mutex_);
  return countryDicLocked(code);
}

// Profiles keep the country by name while countries_ is keyed by code, so this searches backwards
// through the table. An unknown uid, a blank country and a name without a match all give an empty
// string.
std::string LocalWorld::homeCountryCode(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  const auto profile = profiles_.find(uid);
  if (profile == profiles_.end()) return std::string();
  const std::string home = profile->second["country"].stringValue();
  for (const auto& [code, country] : countries_) {
    if (!home.empty() && country["name"].stringValue() == home) return code;
  }
  return std::string();
}

// An unknown code gives an empty dictionary, so a live or a person with one still gets an entry in
// the answer.
Value LocalWorld::countryDicLocked(const std::string& code) const {
  const auto found = countries_.find(code);
  if (found == countries_.end()) return Value::makeDictionary();
  return Value::Dictionary{{"code", code},
                           {"name", found->second["name"]},
                           {"pic", pictureURL(found->second["flag"].stringValue())},
                           {"timezone", found->second["timezone"]}};
}

// Builds the picture of one person as seen by one viewer; mutex_ must be held. The at() lookups
// throw if a traveller lacks a profile or a list of visited countries, so each traveller needs
// both, even when the list is empty.
Value LocalWorld::userDicLocked(const WorldTraveller& traveller, const std::string& viewerUid) const {
  const Value& profile = profiles_.at(traveller.id);
  Value user = Value::makeDictionary();
  for (const char* key : {"username", "sex", "signature", "country", "province", "city", "live_all_dur",
                          "received_prasie_num"}) {
    // These keys are copied only when the profile has them; the ones set below are always present.
    if (profile.containsKey(key)) user.setObject(profile[key], key);
  }
  user.setObject(traveller.id, "id");
  const std::string head = pictureURL(profile["head"].stringValue());
  user.setObject(head, "head_pic");
  user.setObject(head, "head_pic_big");
  user.setObject(traveller.messagingName, "zq_username");
  long fans = 0;
  long followed = 0;
  // Both totals come from one walk over all follows. With the pairs 1→2, 3→2 and 2→1, person 2 has
  // two fans and follows one.
  for (const auto& [from, to] : follows_) {
    fans += to == traveller.id ? 1 : 0;
    followed += from == traveller.id ? 1 : 0;
  }
  user.setObject(fans, "fans_num");
  user.setObject(followed, "focus_num");
  Value countries = Value::makeArray();
  for (const std::string& code : visitedCountries_.at(traveller.id)) countries.addObject(countryDicLocked(code));
  user.setObject(static_cast<std::int64_t>(countries.count()), "has_live_country_num");
  user.setObject(countries, "has_live_country");
  user.setObject(hosts_.count(traveller.id) ? 1 : 0, "auth");
  user.setObject(1, "can_talk");
  user.setObject(profile["new"].boolValue() ? 1 : 0, "is_new");
  user.setObject(follows(viewerUid, traveller.id) ? 1 : 0, "is_focus");
  // Here the viewer is the one who banned: the pair is {viewer, this person}, the reverse of the
  // is_black in liveDicLocked.
  user.setObject(bans_.count({viewerUid, traveller.id}) ? 1 : 0, "is_black");
  // The mobile number, balance, income and WeChat binding go only into the entry whose id equals
  // viewerUid.
  if (viewerUid == traveller.id) {
    const Books& books = books_.at(traveller.id);
    user.setObject(traveller.mobile, "mobile");
    books.tellBalance(user);
    user.setObject(std::to_string(books.mileage), "income");
    // How the app lets the traveller use the mileage received (2: exchange it).
    if (profile.containsKey("km_go_type")) user.setObject(profile["km_go_type"], "km_go_type");
    user.setObject(weChatBindings_.count(traveller.id) ? 1 : 0, "is_bind_weixin");
  }
  return user;
}

// Keeps the order and the repeats of the given uids, and leaves out those that match no traveller.
Value LocalWorld::usersLocked(const std::vector<std::string>& uids, const std::string& viewerUid) const {
  Value list = Value::makeArray();
  for (const std::string& uid : uids) {
    if (const WorldTraveller* found = traveller(uid)) list.addObject(userDicLocked(*found, viewerUid));
  }
  return list;
}

AppReply LocalWorld::homePage(const AppRequest& request) {
  const WorldTraveller* person = traveller(request.param("uid"));
  if (!person) return refusal(kNoSuchPersonMessage);
  std::lock_guard lock(mutex_);
  Value info = userDicLocked(*person, request.param("Luid"));
  // Looks only at the seeded lives; the broadcasting source that liveList asks is not consulted,
  // so its broadcasts do not count here.
  const bool live = std::any_of(lives_.arrayValue().begin(), lives_.arrayValue().end(), [&](const Value& l) {
    return l["host"].stringValue() == person->id && l["state"].stringValue() == "running";
  });
  info.setObject(live ? 1 : 0, "is_live");
  return accepted("", Value::Dictionary{{"info", info}});
}

// An id has to match in full, while a name matches on any part and in either letter case: "an"
// finds "Anna". The matches come in the order of travellers_ and are not paged.
AppReply LocalWorld::search(const AppRequest& request) {
  const std::string word = lowered(trimmed(request.param("word")));
  if (word.empty()) return refusal("请输入要搜索的内容");
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const WorldTraveller& t : travellers_) {
    const std::string name = lowered(profiles_.at(t.id)["username"].stringValue());
    if (t.id == word || name.find(word) != std::string::npos) found.push_back(t.id);
  }
  return accepted("", Value::Dictionary{{"list", usersLocked(found, request.param("Luid"))}});
}

// An empty uid means the caller's own list. Each follow is a pair {follower, followed}: fans match
// on the second and give the first, follows the other way round.
AppReply LocalWorld::people(const AppRequest& request, bool fans) {
  const std::string uid = request.param("uid").empty() ? request.param("Luid") : request.param("uid");
  if (!traveller(uid)) return refusal(kNoSuchPersonMessage);
  std::lock_guard lock(mutex_);
  std::vector<std::string> uids;
  for (const auto& [from, to] : follows_) {
    if (fans && to == uid) uids.push_back(from);
    if (!fans && from == uid) uids.push_back(to);
  }
  // The count is the number of matching follows before paging, so it can be larger than the list
  // it comes with.
  return pageOf(usersLocked(uids, request.param("Luid")), request,
                Value::Dictionary{{"count", std::to_string(uids.size())}}, kPeoplePageLimit);
}

// Following oneself is refused before the type is read, so an unfollow of oneself is refused as
// well.
AppReply LocalWorld::doFocus(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  const WorldTraveller* other = traveller(request.param("uid"));
  if (!other) return refusal(kNoSuchPersonMessage);
  if (other->id == me->id) return refusal("不能关注自己");
  std::lock_guard lock(mutex_);
  if (request.param("type") == kFollowType) {
    // Someone who refuses followers turns away new ones only; a caller who already follows them
    // can send the request again and is accepted.
    if (refusesFollowers_.count(other->id) && !follows(me->id, other->id)) return refusal(kRefusesFollowersMessage);
    follows_.insert({me->id, other->id});
    return accepted("关注成功", Value::Dictionary{{"list", Value::makeArray()}});
  }
  // Erasing a follow that is not there changes nothing, so unfollowing twice is accepted both
  // times.
  follows_.erase({me->id, other->id});
  return accepted("已取消关注", Value::Dictionary{{"list", Value::makeArray()}});
}

AppReply LocalWorld::blackList(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  std::vector<std::string> uids;
  // Bans belong to the host who made them, so only pairs with the caller in first place are
  // listed.
  for (const auto& [host, banned] : bans_) {
    if (host == me->id) uids.push_back(banned);
  }
  return pageOf(usersLocked(uids, me->id), request, Value::makeDictionary(), kPeoplePageLimit);
}

// Records the host's decision under the lock and then tells the listener. The listener is told
// even if the ban was already in place or there was none to lift.
AppReply LocalWorld::ban(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  // Only the room's own host bans in it.
  if (request.param("live_uid") != me->id) return refusal("只有主播可以禁言");
  const WorldTraveller* other = traveller(request.param("uid"));
  if (!other || other->id == me->id) return refusal(kNoSuchPersonMessage);
  const bool ban = request.param("type") == kBanType;
  // Both are declared outside the block so that they outlast the lock and can be used in the call
  // to the listener, whose last argument is `!ban`: false for a ban, true when it is lifted.
  std::string name;
  BanListener listener;
  {
    std::lock_guard lock(mutex_);
    if (ban) {
      bans_.insert({me->id, other->id});
    } else {
      bans_.erase({me->id, other->id});
    }
    name = profiles_.at(other->id)["username"].stringValue();
    listener = banListener_;
  }
  // Outside the lock: the listener sends into the messaging server.
  if (listener) listener(me->id, other->id, name, !ban);
  return accepted(ban ? "已禁言" : "已解除禁言");
}

// The host comes first, as in bans_; with the arguments swapped it would ask about a different
// room.
bool LocalWorld::banned(const std::string& hostUid, const std::string& uid) const {
  std::lock_guard lock(mutex_);
  return bans_.count({hostUid, uid}) != 0;
}

AppReply LocalWorld::editUserInfo(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  // A reference into the stored profile, so a change shows at once in later answers, such as the
  // giver's name that sendGift passes on.
  Value& profile = profiles_[me->id];
  if (request.has("username")) {
    const std::string name = trimmed(request.param("username"));
    if (name.empty()) return refusal("昵称不能为空");
    for (const Value& word : badWords_.arrayValue()) {
      // Matches a listed word anywhere in the name, byte for byte, so letter case counts.
      if (name.find(word.stringValue()) != std::string::npos) return refusal("昵称含有敏感词");
    }
    profile.setObject(name, "username");
  }
  if (request.has("signature")) profile.setObject(request.param("signature"), "signature");
  if (request.has("head_pic")) {
    const std::string head = request.param("head_pic");
    if (head.rfind("http://", 0) != 0 && head.rfind("https://", 0) != 0) return refusal("头像地址无效");
    profile.setObject(head, "head");
  }
  if (request.has("sex")) profile.setObject(request.param("sex"), "sex");
  // The caller is also the viewer, so the reply includes the private keys such as mobile and
  // money.
  return accepted("保存成功", Value::Dictionary{{"user", userDicLocked(*me, me->id)}});
}

// Makes the caller a host, which userDicLocked then reports as auth 1. The name must not be blank
// but is not stored.
AppReply LocalWorld::authorise(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  if (trimmed(request.param("name")).empty()) return refusal("请填写姓名");
  // Comes after the name check, so a form without a name never reaches takeCode, and before the
  // lock is taken.
  if (!takeCode(request)) return refusal("验证码错误");
  std::lock_guard lock(mutex_);
  hosts_.insert(me->id);
  return accepted("认证成功");
}

}  // namespace peers
