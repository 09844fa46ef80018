// The world's lives: the lists, viewers, contributors, hearts and system
// messages.
#include <algorithm>
#include <chrono>

#include "tests/peers/appserver/ListPaging.h"
#include "tests/peers/world/LocalWorld.h"
#include "tests/peers/world/WorldReplies.h"

namespace peers {
namespace {

using foundation::Value;

// Page size handed to pageOf by the live list, the viewers, the contributors and the system
// messages. focusList does without it and answers its whole list.
constexpr long kLivePageLimit = 20;
constexpr const char* kHotList = "1";
constexpr const char* kRunning = "running";
constexpr const char* kEveryone = "*";

// Any state other than "running" counts as over; liveDicLocked relies on that split when it adds a
// playback address.
bool running(const Value& live) { return live["state"].stringValue() == kRunning; }

}  // namespace

// Most handlers capture the world by pointer, so the world must outlive the last call the server
// can make to them.
void LocalWorld::installLives(AppServer& server) {
  server.setHandler("Live", "getList", [this](const AppRequest& r) { return liveList(r); });
  server.setHandler("Live", "focusList", [this](const AppRequest& r) { return focusList(r); });
  server.setHandler("Live", "watchUser", [this](const AppRequest& r) { return viewers(r); });
  server.setHandler("Live", "incomeList", [this](const AppRequest& r) { return contributors(r); });
  server.setHandler("Live", "addViewer", [this](const AppRequest& r) { return addViewer(r); });
  server.setHandler("Index", "getSysmsg", [this](const AppRequest& r) { return systemMessages(r); });
  server.setHandler("Index", "haveNewSysmsg", [this](const AppRequest& r) { return hasNewSystemMessages(r); });
  // What a viewer's app reports about a live: taken note of, nothing to answer.
  for (const char* action : {"quitLive", "liveError", "qiniuReport"}) {
    server.setHandler("Live", action, [](const AppRequest&) { return accepted(""); });
  }
  server.setHandler("Live", "praise", [this](const AppRequest& r) {
    if (!caller(r)) return refusal(kNotLoggedInMessage);
    std::lock_guard lock(mutex_);
    const auto& lives = lives_.arrayValue();
    // Praise needs a running live of the named host, and a finished one gets the "over" refusal.
    // Nothing is counted or stored.
    const bool on = std::any_of(lives.begin(), lives.end(), [&](const Value& l) {
      return running(l) && l["host"].stringValue() == r.param("live_uid");
    });
    return on ? accepted("") : refusal(kLiveOverMessage);
  });
  // Broadcasting needs a streaming server; the road installs its own.
  server.setHandler("Live", "liveStatus", [](const AppRequest&) {
    return accepted("", Value::Dictionary{{"is_live", 0}});
  });
  server.setHandler("Live", "createLive", [](const AppRequest&) { return refusal(kNoBroadcastMessage); });
  server.setHandler("Live", "closeLive", [](const AppRequest&) {
    return accepted("", Value::Dictionary{{"has_viewer_num", 0}, {"receive_money", 0}});
  });
}

// Copies the uids out under the lock, so the caller can walk them without holding it. They keep
// the order of lives_.
std::vector<std::string> LocalWorld::runningHosts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> hosts;
  for (const Value& live : lives_.arrayValue()) {
    if (running(live)) hosts.push_back(live["host"].stringValue());
  }
  return hosts;
}

// Answers with the host's first running live, or an empty Value when the host is unknown or has
// none running. The `!host` test also guards books_.at below, which throws for a uid without
// books.
Value LocalWorld::runningLive(const std::string& hostUid, const std::string& viewerUid) const {
  const WorldTraveller* host = traveller(hostUid);
  std::lock_guard lock(mutex_);
  for (const Value& live : lives_.arrayValue()) {
    if (!host || !running(live) || live["host"].stringValue() != hostUid) continue;
    Value dic = liveDicLocked(live, viewerUid);
    // The clock and the income are added here and not in liveDicLocked, so entries in the lists
    // carry neither.
    dic.setObject(nowMilliseconds(), "now");
    dic.setObject(static_cast<std::int64_t>(books_.at(hostUid).mileage), "income");
    return dic;
  }
  return Value();
}

std::int64_t LocalWorld::nowMilliseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The cast drops what is left below a millisecond: 1.2345 seconds after the epoch gives 1234.
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The caller must hold mutex_, because this reads bans_ and, through the other Locked helpers, the
// profiles, follows and countries. The host's uid identifies the live and also names its room:
// host "7" gives live_uid "7" and room_id "world-room-7".
Value LocalWorld::liveDicLocked(const Value& live, const std::string& viewerUid) const {
  const std::string host = live["host"].stringValue();
  Value dic = Value::Dictionary{{"live_uid", host},
                                {"room_id", "world-room-" + host},
                                {"title", live["title"]},
                                {"viewer_num", live["viewer_num"]},
                                {"pic", pictureURL(live["cover"].stringValue())},
                                {"country", countryDicLocked(live["country"].stringValue())}};
  // A host who is not among the travellers leaves the "user" key out altogether.
  if (const WorldTraveller* found = traveller(host)) dic.setObject(userDicLocked(*found, viewerUid), "user");
  // Pairs in bans_ are {host, banned person}, so this says that the host banned the viewer.
  // userDicLocked sets a key of the same name for the other direction.
  dic.setObject(bans_.count({host, viewerUid}) ? 1 : 0, "is_black");
  if (!running(live)) dic.setObject(pageURL(live["replay"].stringValue()), "playback_url");
  return dic;
}

// Puts what the broadcasting source reports in front of the seeded lives, then pages the two as
// one list. The source's entries are added whether or not the hot list was asked for.
AppReply LocalWorld::liveList(const AppRequest& request) {
  LiveSource broadcasting;
  {
    // Only the callback is copied under the lock, so it can be called after the lock is released.
    std::lock_guard lock(mutex_);
    broadcasting = broadcasting_;
  }
  const std::string viewer = request.param("Luid");
  // Asked outside the lock: the source has a lock of its own and asks the world.
  Value list = broadcasting ? broadcasting(viewer) : Value::makeArray();
  // The seeded lives are appended to this value, so anything but an array from the source is
  // replaced by an empty one.
  if (!list.isArray()) list = Value::makeArray();
  const bool hot = request.param("hot") == kHotList;
  std::lock_guard lock(mutex_);
  for (const Value& live : lives_.arrayValue()) {
    // The hot list goes by the "hot" mark alone and can include lives that are over, which then
    // carry a playback_url. The plain list takes running ones only.
    if (hot ? live["hot"].boolValue() : running(live)) list.addObject(liveDicLocked(live, viewer));
  }
  Value payload = Value::makeDictionary();
  const std::string cursor = request.param("last_id");
  // The carousel belongs to the first page: a last_id that is empty or "0" gets the "scoll" key,
  // any other value does not.
  if (hot && (cursor.empty() || cursor == "0")) {
    Value carousel = Value::makeArray();
    for (const Value& entry : carousel_.arrayValue()) {
      carousel.addObject(Value::Dictionary{{"pic", pictureURL(entry["pic"].stringValue())},
                                           {"type", entry["type"]},
                                           {"title", entry["title"]},
                                           {"id", targetOf(entry)}});
    }
    payload.setObject(carousel, "scoll");
  }
  return pageOf(list, request, payload, kLivePageLimit);
}

// Takes the same two sources as liveList but keeps only hosts the caller follows, and answers
// without paging.
AppReply LocalWorld::focusList(const AppRequest& request) {
  LiveSource broadcasting;
  {
    std::lock_guard lock(mutex_);
    broadcasting = broadcasting_;
  }
  const std::string me = request.param("Luid");
  const Value now = broadcasting ? broadcasting(me) : Value::makeArray();
  // Taken again before the loops because follows() reads follows_ without locking.
  std::lock_guard lock(mutex_);
  Value list = Value::makeArray();
  for (const Value& live : now.arrayValue()) {
    // Entries from the source are already in answer form and name their host as live_uid; the
    // seeded rows below use "host" and must go through liveDicLocked.
    if (follows(me, live["live_uid"].stringValue())) list.addObject(live);
  }
  for (const Value& live : lives_.arrayValue()) {
    if (running(live) && follows(me, live["host"].stringValue())) list.addObject(liveDicLocked(live, me));
  }
  return accepted("", Value::Dictionary{{"list", list}});
}

// Gathers the viewers of every live the host has, whatever its state, so a uid listed in two of
// them appears twice. usersLocked then drops uids that match no traveller.
AppReply LocalWorld::viewers(const AppRequest& request) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> uids;
  for (const Value& live : lives_.arrayValue()) {
    if (live["host"].stringValue() != request.param("live_uid")) continue;
    for (const Value& uid : live["viewers"].arrayValue()) uids.push_back(uid.stringValue());
  }
  return pageOf(usersLocked(uids, request.param("Luid")), request, Value::makeDictionary(), kLivePageLimit);
}

// Entries keep the order of the seeded table; nothing is sorted by amount. A contributor who is no
// traveller is skipped.
AppReply LocalWorld::contributors(const AppRequest& request) {
  std::lock_guard lock(mutex_);
  Value list = Value::makeArray();
  for (const Value& live : lives_.arrayValue()) {
    if (live["host"].stringValue() != request.param("uid")) continue;
    for (const Value& entry : live["contributors"].arrayValue()) {
      const WorldTraveller* found = traveller(entry["uid"].stringValue());
      if (!found) continue;
      Value user = userDicLocked(*found, request.param("Luid"));
      user.setObject(entry["km"].stringValue(), "contribution");
      list.addObject(user);
    }
  }
  return pageOf(list, request, Value::makeDictionary(), kLivePageLimit);
}

// Uses the host's first live in any state and does not add the caller to its viewers. An unknown
// host is no refusal either: the answer is accepted with is_live 0.
AppReply LocalWorld::addViewer(const AppRequest& request) {
  std::lock_guard lock(mutex_);
  for (const Value& live : lives_.arrayValue()) {
    if (live["host"].stringValue() != request.param("live_uid")) continue;
    // A seeded live has no stream to play: the room shows it as over.
    Value payload = liveDicLocked(live, request.param("Luid"));
    payload.setObject(0, "is_live");
    return accepted("", payload);
  }
  return accepted("", Value::Dictionary{{"is_live", 0}});
}

AppReply LocalWorld::systemMessages(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  // Asking for any page clears the mark, so haveNewSysmsg answers 0 until the uid is put back into
  // unreadMessages_.
  unreadMessages_.erase(me->id);
  const bool isNew = profiles_.at(me->id)["new"].boolValue();
  Value list = Value::makeArray();
  for (const Value& message : messages_.arrayValue()) {
    const std::string to = message["to"].stringValue();
    // A message passes when it is addressed to the caller, or to "*" while the caller is not new.
    // A new traveller therefore sees only messages sent to them by id.
    if (to != me->id && (to != kEveryone || isNew)) continue;
    Value entry = Value::Dictionary{
        {"text", message["text"]}, {"pic", pictureURL(message["pic"].stringValue())}, {"time", message["time"]}};
    // The type and the target id travel together; a message without a type gets neither key.
    if (message.containsKey("type")) {
      entry.setObject(message["type"], "type");
      entry.setObject(targetOf(message), "id");
    }
    list.addObject(entry);
  }
  return pageOf(list, request, Value::makeDictionary(), kLivePageLimit);
}

// Only looks at the mark; systemMessages is what clears it, so asking repeatedly gives the same
// answer.
AppReply LocalWorld::hasNewSystemMessages(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  return accepted("", Value::Dictionary{{"have_new_msg", unreadMessages_.count(me->id) ? 1 : 0}});
}

}  // namespace peers
