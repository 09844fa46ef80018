/*
 * Keeps the lives begun on the road in one mutex-guarded list and answers the app's live requests
 * from it, taking people, countries and money from the local world. A live enters the list when
 * its host creates it, gathers viewers and hearts while it is there, and leaves when the host
 * closes it. Seeded lives of the world take part only through a map from host to stream id, so
 * they have a play address but no viewers or hearts counted here. Making rooms, ending lives and
 * announcing viewer counts go out through callbacks, which are called without the lock held.
 */
#include "tools/demo/road/RoadServerData.h"

#include <algorithm>

namespace road {
namespace {

using foundation::Value;
using peers::AppReply;
using peers::AppRequest;

// The code each reply envelope starts with. In addViewer a host without a live is still a success,
// with is_live 0 in the payload.
constexpr int kSuccess = 1;
constexpr int kRefused = 0;

}  // namespace

RoadServerData::RoadServerData(peers::LocalWorld& world, RoomMaker makeRoom, LiveEnder endLive,
                               ViewerCounter countViewers, std::string rtmpHost, std::string hub)
    : world_(world),
      makeRoom_(std::move(makeRoom)),
      endLive_(std::move(endLive)),
      countViewers_(std::move(countViewers)),
      rtmpHost_(std::move(rtmpHost)),
      hub_(std::move(hub)) {}

// The handlers and the list callback capture this object, so it has to outlive every request the
// server or the world may still pass to them.
void RoadServerData::install(peers::AppServer& server) {
  server.setHandler("Live", "liveStatus", [this](const AppRequest& r) { return liveStatus(r); });
  server.setHandler("Live", "createLive", [this](const AppRequest& r) { return createLive(r); });
  server.setHandler("Live", "closeLive", [this](const AppRequest& r) { return closeLive(r); });
  server.setHandler("Live", "addViewer", [this](const AppRequest& r) { return addViewer(r); });
  server.setHandler("Live", "quitLive", [this](const AppRequest& r) { return quitLive(r); });
  server.setHandler("Live", "praise", [this](const AppRequest& r) { return praise(r); });
  world_.setBroadcastingLives([this](const std::string& viewerUid) { return listedLives(viewerUid); });
}

std::vector<RunningLive> RoadServerData::lives() const {
  std::lock_guard lock(mutex_);
  return lives_;
}

// A live begun on the road wins over a seeded one of the same host, as it does in addViewer. For a
// seeded live the room id is read from the world at each call, since only its stream id is kept
// here.
std::string RoadServerData::runningRoomOf(const std::string& hostId) const {
  std::lock_guard lock(mutex_);
  const auto live = std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
  if (live != lives_.end()) return live->roomId;
  if (!seededStreams_.count(hostId)) return std::string();
  return world_.runningLive(hostId)["room_id"].stringValue();
}

// The lock is let go while waiting, so praise can raise the count and wake the waiter. Hearts
// belong to one entry of the list, so a live the same host begins later counts from 0 again.
bool RoadServerData::waitForPraises(const std::string& hostId, int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return praised_.wait_for(lock, limit, [&] {
    return std::any_of(lives_.begin(), lives_.end(),
                       [&](const RunningLive& l) { return l.hostId == hostId && l.praises >= count; });
  });
}

AppReply RoadServerData::liveStatus(const AppRequest& request) {
  const peers::WorldTraveller* account = world_.caller(request);
  Value payload = Value::makeDictionary();
  std::lock_guard lock(mutex_);
  // A request without a known caller matches no live and is answered is_live 0.
  const auto live = std::find_if(lives_.begin(), lives_.end(),
                                 [&](const RunningLive& l) { return account && l.hostId == account->id; });
  payload.setObject(live == lives_.end() ? 0 : 1, "is_live");
  if (live != lives_.end()) {
    payload.setObject(live->roomId, "room_id");
    payload.setObject(liveDicLocked(*live, true, "")["stream"], "stream");
  }
  return AppReply::envelope(kSuccess, "", payload);
}

AppReply RoadServerData::createLive(const AppRequest& request) {
  const peers::WorldTraveller* account = world_.caller(request);
  if (!account || !world_.mayBroadcast(account->id)) return AppReply::envelope(kRefused, "没有直播权限");
  RunningLive live;
  {
    std::lock_guard lock(mutex_);
    // Shared by all hosts and raised under the lock, the number keeps the rooms and streams of
    // successive lives apart: host 7 with number 3 gets room-7-3 and stream-7-3.
    const int number = nextLive_++;
    const std::string title = request.param("title");
    // The title falls back when it is empty, but the country only when the parameter is absent.
    live = {title.empty() ? account->name + "的直播" : title, "room-" + account->id + "-" + std::to_string(number), "stream-" + account->id + "-" + std::to_string(number),
            account->id, request.has("country") ? request.param("country") : world_.homeCountryCode(account->id), {}};
  }
  // The room is made before the live is listed, so no viewer is pointed at a room that does not
  // exist yet. The lock is free meanwhile, so other requests can go on.
  makeRoom_(live.roomId, account->messagingName);
  std::lock_guard lock(mutex_);
  lives_.push_back(live);
  return AppReply::envelope(kSuccess, "", liveDicLocked(live, true, ""));
}

AppReply RoadServerData::closeLive(const AppRequest& request) {
  const peers::WorldTraveller* account = world_.caller(request);
  std::vector<RunningLive> ended;
  {
    std::lock_guard lock(mutex_);
    // Other hosts' lives move to the front in their old order, which listedLives relies on; the
    // caller's own end up from "over" onwards. Without a known caller all of them stay and nothing
    // ends.
    const auto over = std::stable_partition(lives_.begin(), lives_.end(), [&](const RunningLive& l) {
      return !account || l.hostId != account->id;
    });
    ended.assign(over, lives_.end());
    lives_.erase(over, lives_.end());
  }
  int viewers = 0;
  // Works on the copies, once the lives are off the list and the lock is released. Each room hears
  // its own count while the reply carries the sum: lives with 3 and 2 viewers give 5.
  for (const RunningLive& live : ended) {
    viewers += static_cast<int>(live.viewerIds.size());
    endLive_(live.roomId, live.hostId, static_cast<int>(live.viewerIds.size()));
  }
  Value payload = Value::makeDictionary();
  payload.setObject(viewers, "has_viewer_num");
  payload.setObject(account ? world_.giftIncome(account->id) : 0, "receive_money");
  return AppReply::envelope(kSuccess, "", payload);
}

// Takes the lock itself, so it must not be called by code that already holds it.
Value RoadServerData::listedLives(const std::string& viewerUid) const {
  Value list = Value::makeArray();
  std::lock_guard lock(mutex_);
  // createLive appends, so walking backwards puts the latest live first.
  for (auto live = lives_.rbegin(); live != lives_.rend(); ++live) {
    list.addObject(liveDicLocked(*live, false, viewerUid));
  }
  return list;
}

AppReply RoadServerData::addViewer(const AppRequest& request) {
  const std::string hostId = request.param("live_uid");
  const peers::WorldTraveller* viewer = world_.caller(request);
  Value payload = Value::makeDictionary();
  // Keeps its empty room id unless this request adds a viewer, which later decides whether the
  // room is told.
  RunningLive counted;
  {
    std::lock_guard lock(mutex_);
    const auto live =
        std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
    if (live == lives_.end()) {
      const auto seeded = seededStreams_.find(hostId);
      // An unknown host and a live the world does not have both leave something other than a
      // dictionary, so one test answers both, and "seeded" points at an entry after it.
      payload = seeded == seededStreams_.end() ? Value() : world_.runningLive(hostId, viewer ? viewer->id : "");
      if (!payload.isDictionary()) return AppReply::envelope(kSuccess, "", Value::Dictionary{{"is_live", 0}});
      payload.setObject(1, "is_live");
      payload.setObject(playURL(seeded->second), "url");
      return AppReply::envelope(kSuccess, "", payload);
    }
    // The caller is counted before the answer, which then includes them.
    if (viewer && live->viewerIds.insert(viewer->id).second) counted = *live;
    payload = liveDicLocked(*live, false, viewer ? viewer->id : "");
    payload.setObject(1, "is_live");
  }
  // Uses the copy taken right after the insert. With two viewers present a third announces 3; the
  // same viewer asking again changes nothing and announces nothing.
  if (!counted.roomId.empty()) countViewers_(counted.roomId, counted.hostId, static_cast<int>(counted.viewerIds.size()));
  return AppReply::envelope(kSuccess, "", payload);
}

AppReply RoadServerData::quitLive(const AppRequest& request) {
  const std::string hostId = request.param("live_uid");
  const peers::WorldTraveller* viewer = world_.caller(request);
  RunningLive counted;
  {
    std::lock_guard lock(mutex_);
    const auto live =
        std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
    // erase gives 0 for someone who was not counted, so leaving twice, or leaving a seeded live,
    // sends the room nothing. The reply is a success either way.
    if (viewer && live != lives_.end() && live->viewerIds.erase(viewer->id) > 0) counted = *live;
  }
  if (!counted.roomId.empty()) countViewers_(counted.roomId, counted.hostId, static_cast<int>(counted.viewerIds.size()));
  return AppReply::envelope(kSuccess, "");
}

AppReply RoadServerData::praise(const AppRequest& request) {
  const std::string hostId = request.param("live_uid");
  if (!world_.caller(request)) return AppReply::envelope(kRefused, "请先登录");
  {
    std::lock_guard lock(mutex_);
    const auto live =
        std::find_if(lives_.begin(), lives_.end(), [&](const RunningLive& l) { return l.hostId == hostId; });
    if (live == lives_.end()) {
      // A seeded live with a stream of its own takes hearts without counting them.
      if (seededStreams_.count(hostId)) return AppReply::envelope(kSuccess, "");
      return AppReply::envelope(kRefused, "直播已结束");
    }
    // Raised under the lock that waitForPraises tests its condition with, so a waiter cannot miss
    // this heart between its test and its sleep.
    ++live->praises;
  }
  praised_.notify_all();
  return AppReply::envelope(kSuccess, "");
}

// Takes no lock of its own, because its callers already hold this non-recursive mutex. A host gets
// the publishing description as "stream"; a viewer gets "url" and "is_black" instead.
Value RoadServerData::liveDicLocked(const RunningLive& live, bool forHost, const std::string& viewerUid) const {
  const Value host = world_.userDic(live.hostId, viewerUid);
  Value dic = Value::makeDictionary();
  dic.setObject(live.roomId, "room_id");
  dic.setObject(live.hostId, "live_uid");
  dic.setObject(live.title, "title");
  dic.setObject(host, "user");
  dic.setObject(world_.countryDic(live.countryCode), "country");
  dic.setObject(peers::LocalWorld::nowMilliseconds(), "now");
  // The host's face is the cover of a live just begun.
  dic.setObject(host["head_pic"], "pic");
  dic.setObject(static_cast<std::int64_t>(live.viewerIds.size()), "viewer_num");
  // Mileage is kept per host in the world, not per live, so a new live does not start from 0 if
  // its host already has some.
  dic.setObject(world_.mileage(live.hostId), "income");
  if (forHost) {
    dic.setObject(streamDic(live.streamId), "stream");
  } else {
    dic.setObject(playURL(live.streamId), "url");
    dic.setObject(world_.banned(live.hostId, viewerUid) ? 1 : 0, "is_black");
  }
  return dic;
}

// The server address ends up nested under hosts, publish and rtmp, and the stream id serves as
// title too.
Value RoadServerData::streamDic(const std::string& streamId) const {
  Value publish = Value::makeDictionary();
  publish.setObject(rtmpHost_, "rtmp");
  Value hosts = Value::makeDictionary();
  hosts.setObject(publish, "publish");
  Value stream = Value::makeDictionary();
  stream.setObject(streamId, "id");
  stream.setObject(hub_, "hub");
  stream.setObject(streamId, "title");
  stream.setObject(hosts, "hosts");
  return stream;
}

// Joins the same host, hub and stream id that streamDic hands the publisher, so viewers play the
// stream the host publishes.
std::string RoadServerData::playURL(const std::string& streamId) const {
  return "rtmp://" + rtmpHost_ + "/" + hub_ + "/" + streamId;
}

// Gives an empty Value, and makes no room, when the world has no running live or no traveller for
// this id. The stream id depends on the host alone, world-7 for host 7, so a repeated call enters
// the same stream again.
Value RoadServerData::addSeededStream(const std::string& hostId) {
  const Value live = world_.runningLive(hostId);
  const peers::WorldTraveller* host = world_.traveller(hostId);
  if (!live.isDictionary() || !host) return Value();
  const std::string streamId = "world-" + hostId;
  makeRoom_(live["room_id"].stringValue(), host->messagingName);
  std::lock_guard lock(mutex_);
  // Entered only after the room is made; from here on addViewer, praise and runningRoomOf
  // recognise the host.
  seededStreams_[hostId] = streamId;
  return streamDic(streamId);
}

}  // namespace road
