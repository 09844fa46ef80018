/*
 * Fills one broadcast model from a server dictionary, delegating the user, country and top lists
 * to their own converters. Fields common to both sides are read first; the host side then takes
 * its stream and returns, while the viewer side goes on to the URLs and the right to talk.
 */
#include "Src/core/data/LiveObj.h"

#include "Src/core/data/ValueReading.h"

using foundation::Value;

namespace {
// A replay URL replaces the host's identifier only when it has this prefix.
constexpr std::string_view kReplayURLPrefix = "http";
}  // namespace

std::shared_ptr<LiveObj> LiveObj::convertToLiveObjWithDict(const Value& dict, bool isLiver) {
  auto live = std::make_shared<LiveObj>();
  live->isLiver = isLiver;
  live->liverUser = OtherUserObj::convertToOtherUserObjWithDict(dict.objectForKey("user"));
  live->title = ValueReading::text(dict, "title");
  live->countryobj = CountryObj::convertToCountryObj(dict.objectForKey("country"));
  live->roomId = ValueReading::text(dict, "room_id");
  live->viewerNum = ValueReading::integer64(dict, "viewer_num");
  live->nowTime = ValueReading::integer64(dict, "now");
  live->liverUid = ValueReading::text(dict, "live_uid");
  live->sysMsgArray = dict.objectForKey("sysmsg");
  live->richGuysArray = OtherUserObj::convertToOtherUserObjArrayWithDictArray(dict.objectForKey("top"));
  live->incomeOfLiver = ValueReading::integer64(dict, "income");
  if (isLiver) {
    live->liveStream = dict.objectForKey("stream");
    // The viewer fields keep their defaults on the host side, so isMyCanTalkInThisRoom stays false
    // there.
    return live;
  }
  live->coverImageSrc = ValueReading::text(dict, "pic");
  live->watchURL = ValueReading::text(dict, "url");
  // The flag is inverted: when is_black reads as false, the viewer may talk.
  live->isMyCanTalkInThisRoom = !ValueReading::flag(dict, "is_black");
  live->playbackURL = ValueReading::text(dict, "playback_url");
  // Must follow the reading of live_uid, which it overwrites. "https" also matches the prefix;
  // with an empty playback_url, a live_uid of "42" stays.
  if (live->playbackURL.starts_with(kReplayURLPrefix)) live->liverUid = live->playbackURL;
  return live;
}

std::vector<std::shared_ptr<LiveObj>> LiveObj::convertToLiveObjArrayWithDictArray(const Value& dictArray) {
  return convertValueArray<LiveObj>(dictArray, [](const Value& dict) { return convertToLiveObjWithDict(dict, false); });
}
