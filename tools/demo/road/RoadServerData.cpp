#include "tools/demo/road/RoadServerData.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/Text.h"

namespace road {
namespace {

using foundation::Digest;
using foundation::Value;
using peers::AppReply;
using peers::AppRequest;

constexpr int kSuccess = 1;
constexpr int kRefused = 0;
// Digits of a text-message code.
constexpr unsigned kCodeModulus = 1000000;

}  // namespace

RoadServerData::RoadServerData(std::vector<RoadAccount> accounts, RoomMaker makeRoom, LiveEnder endLive,
                               MileageOf mileageOf, std::string rtmpHost, std::string hub, std::string pictureURL)
    : accounts_(std::move(accounts)),
      makeRoom_(std::move(makeRoom)),
      endLive_(std::move(endLive)),
      mileageOf_(std::move(mileageOf)),
      rtmpHost_(std::move(rtmpHost)),
      hub_(std::move(hub)),
      pictureURL_(std::move(pictureURL)) {
  for (const RoadAccount& account : accounts_) {
    if (account.authorisedHost) authorised_.insert(account.id);
  }
}

void RoadServerData::install(peers::AppServer& server) {
  server.setHandler("User", "sendSmsCode", [this](const AppRequest& r) { return sendCode(r); });
  server.setHandler("User", "loginNew", [this](const AppRequest& r) { return login(r); });
  server.setHandler("User", "authUser", [this](const AppRequest& r) { return authorise(r); });
  server.setHandler("Live", "liveStatus", [this](const AppRequest& r) { return liveStatus(r); });
  server.setHandler("Live", "createLive", [this](const AppRequest& r) { return createLive(r); });
  server.setHandler("Live", "closeLive", [this](const AppRequest& r) { return closeLive(r); });
  server.setHandler("Live", "getList", [this](const AppRequest& r) { return liveList(r); });
  server.setHandler("Live", "focusList", [](const AppRequest&) {
    return AppReply::page(Value::makeArray(), "", false);
  });
  server.setHandler("Live", "addViewer", [this](const AppRequest& r) { return addViewer(r); });
  server.setHandler("Live", "praise", [this](const AppRequest& r) { return praise(r); });
}

std::string RoadServerData::codeSentTo(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(mobile);
  return it == codes_.end() ? std::string() : it->second;
}

std::vector<RunningLive> RoadServerData::lives() const {
  std::lock_guard lock(mutex_);
  return lives_;
}

bool RoadServerData::waitForPraises(const std::string& hostId, int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return praised_.wait_for(lock, limit, [&] {
    return std::any_of(lives_.begin(), lives_.end(),
                       [&](const RunningLive& l) { return l.hostId == hostId && l.praises >= count; });
  });
}

AppReply RoadServerData::sendCode(const AppRequest& request) {
  const std::string mobile = request.param("mobile");
  if (mobile.empty() || request.param("ak") != Digest::md5(Digest::md5(mobile))) {
    return AppReply::envelope(kRefused, "手机号有误");
  }
  char code[8];
  std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(foundation::SecureRandom::uint32() % kCodeModulus));
  std::lock_guard lock(mutex_);
  codes_[mobile] = code;
  return AppReply::envelope(kSuccess, "验证码已发送");
}

bool RoadServerData::takeCodeLocked(const AppRequest& request) {
  const auto it = codes_.find(request.param("mobile"));
  if (it == codes_.end() || request.param("code") != Digest::md5(it->second)) return false;
  codes_.erase(it);
  return true;
}

AppReply RoadServerData::login(const AppRequest& request) {
  const std::string mobile = request.param("mobile");
  std::lock_guard lock(mutex_);
  if (!takeCodeLocked(request)) return AppReply::envelope(kRefused, "验证码错误");
  const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const RoadAccount& a) { return a.mobile == mobile; });
  if (account == accounts_.end()) return AppReply::envelope(kRefused, "账号不存在");
  Value payload = Value::makeDictionary();
  payload.setObject(userDicLocked(*account), "user");
  return AppReply::envelope(kSuccess, "登录成功", payload);
}

AppReply RoadServerData::authorise(const AppRequest& request) {
  const RoadAccount* account = caller(request);
  std::lock_guard lock(mutex_);
  if (!account) return AppReply::envelope(kRefused, "请先登录");
  if (request.param("name").empty()) return AppReply::envelope(kRefused, "请填写姓名");
  if (!takeCodeLocked(request)) return AppReply::envelope(kRefused, "验证码错误");
  authorised_.insert(account->id);
  return AppReply::envelope(kSuccess, "认证成功");
}

AppReply RoadServerData::liveStatus(const AppRequest& request) {
  const RoadAccount* account = caller(request);
  Value payload = Value::makeDictionary();
  std::lock_guard lock(mutex_);
  const auto live = std::find_if(lives_.begin(), lives_.end(),
                                 [&](const RunningLive& l) { return account && l.hostId == account->id; });
  payload.setObject(live == lives_.end() ? 0 : 1, "is_live");
  if (live != lives_.end()) {
    payload.setObject(live->roomId, "room_id");
    payload.setObject(liveDicLocked(*live, true)["stream"], "stream");
  }
  return AppReply::envelope(kSuccess, "", payload);
}

AppReply RoadServerData::createLive(const AppRequest& request) {
  const RoadAccount* account = caller(request);
  RunningLive live;
  {
    std::lock_guard lock(mutex_);
    if (!account || authorised_.count(account->id) == 0) return AppReply::envelope(kRefused, "没有直播权限");
    const int number = nextLive_++;
    const std::string title = request.param("title");
    live = {title.empty() ? account->name + "的直播" : title, "room-" + account->id + "-" + std::to_string(number), "stream-" + account->id + "-" + std::to_string(number),
            account->id, {}};
  }
  makeRoom_(live.roomId, account->messagingName);
  std::lock_guard lock(mutex_);
  lives_.push_back(live);
  return AppReply::envelope(kSuccess, "", liveDicLocked(live, true));
}

AppReply RoadServerData::closeLive(const AppRequest& request) {
  const RoadAccount* account = caller(request);
  std::vector<RunningLive> ended;
  {
    std::lock_guard lock(mutex_);
    const auto over = std::stable_partition(lives_.begin(), lives_.end(), [&](const RunningLive& l) {
      return !account || l.hostId != account->id;
    });
    ended.assign(over, lives_.end());
    lives_.erase(over, lives_.end());
  }
  int viewers = 0;
  for (const RunningLive& live : ended) {
    viewers += static_cast<int>(live.viewerIds.size());
    endLive_(live.roomId, live.hostId, static_cast<int>(live.viewerIds.size()));
  }
  Value payload = Value::makeDictionary();
  payload.setObject(viewers, "has_viewer_num");
  payload.setObject(account ? mileageOf_(account->id) : 0, "receive_money");
  return AppReply::envelope(kSuccess, "", payload);
}

AppReply RoadServerData::liveList(const AppRequest&) {
  Value list = Value::makeArray();
  std::lock_guard lock(mutex_);
  for (auto live = lives_.rbegin(); live != lives_.rend(); ++live) list.addObject(liveDicLocked(*live, false));
  return AppReply::page(list, "", false);
}

AppReply RoadServerData::addViewer(const AppRequest& request) {
  const std::string hostId = request.param("live_uid");
  const RoadAccount* viewer = caller(request);
  std::lock_guard lock(mutex_);
  const auto live = std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
  Value payload = live == lives_.end() ? Value::makeDictionary() : liveDicLocked(*live, false);
  payload.setObject(live == lives_.end() ? 0 : 1, "is_live");
  if (live != lives_.end() && viewer) live->viewerIds.insert(viewer->id);
  return AppReply::envelope(kSuccess, "", payload);
}

AppReply RoadServerData::praise(const AppRequest& request) {
  const std::string hostId = request.param("live_uid");
  if (!caller(request)) return AppReply::envelope(kRefused, "请先登录");
  {
    std::lock_guard lock(mutex_);
    const auto live =
        std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
    if (live == lives_.end()) return AppReply::envelope(kRefused, "直播已结束");
    ++live->praises;
  }
  praised_.notify_all();
  return AppReply::envelope(kSuccess, "");
}

const RoadAccount* RoadServerData::caller(const AppRequest& request) const {
  const std::string uid = request.param("Luid");
  const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const RoadAccount& a) { return a.id == uid; });
  return account == accounts_.end() ? nullptr : &*account;
}

Value RoadServerData::userDicLocked(const RoadAccount& account) const {
  Value user = Value::makeDictionary();
  user.setObject(account.id, "id");
  user.setObject(account.name, "username");
  user.setObject(account.mobile, "mobile");
  user.setObject("ak-" + account.id, "accesskey");
  user.setObject(account.messagingName, "zq_username");
  user.setObject(account.messagingPassword, "zq_password");
  user.setObject(authorised_.count(account.id) ? 1 : 0, "auth");
  // Nobody on the road is barred from the rooms' chat.
  user.setObject(1, "can_talk");
  user.setObject(pictureURL_, "head_pic");
  return user;
}

Value RoadServerData::liveDicLocked(const RunningLive& live, bool forHost) const {
  const auto host = std::find_if(accounts_.begin(), accounts_.end(),
                                 [&](const RoadAccount& a) { return a.id == live.hostId; });
  Value dic = Value::makeDictionary();
  dic.setObject(live.roomId, "room_id");
  dic.setObject(live.hostId, "live_uid");
  dic.setObject(live.title, "title");
  if (host != accounts_.end()) dic.setObject(userDicLocked(*host), "user");
  dic.setObject(pictureURL_, "pic");
  if (forHost) {
    Value publish = Value::makeDictionary();
    publish.setObject(rtmpHost_, "rtmp");
    Value hosts = Value::makeDictionary();
    hosts.setObject(publish, "publish");
    Value stream = Value::makeDictionary();
    stream.setObject(live.streamId, "id");
    stream.setObject(hub_, "hub");
    stream.setObject(live.streamId, "title");
    stream.setObject(hosts, "hosts");
    dic.setObject(stream, "stream");
  } else {
    dic.setObject("rtmp://" + rtmpHost_ + "/" + hub_ + "/" + live.streamId, "url");
  }
  return dic;
}

}  // namespace road
