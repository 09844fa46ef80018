#pragma once
// LiveObj: one live broadcast or its replay, as the server describes it in
// lists, in the room-entry reply, in the reply that creates a broadcast and
// in the running broadcast found at launch. The host side (isLiver) carries
// the stream to publish to; the viewer side the cover, play and replay URLs
// and whether the viewer may talk. A viewer-side replay (a "playback_url"
// starting with "http") puts that URL in liverUid, which the navigation
// dispatcher then opens as the replay page.
//
// Thread safety: a plain object; callers keep it on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/CountryObj.h"
#include "Src/core/data/OtherUserObj.h"
#include "platform/foundation/Value.h"

class LiveObj {
 public:
  // Posted when a viewer's room finds the live of a host over (its entry
  // answers that it does not run, or the room is told it ended); object:
  // the host's uid. The live lists drop its card.
  static constexpr const char* kEndedNotification = "KNotification_LiveEnded";

  bool isLiver = false;
  std::shared_ptr<OtherUserObj> liverUser;   // null when "user" has no identifier
  std::string title;
  std::shared_ptr<CountryObj> countryobj;    // never null once built
  std::string roomId;
  std::int64_t viewerNum = 0;
  std::int64_t nowTime = 0;                  // server clock, milliseconds since 1970
  std::string liverUid;
  foundation::Value sysMsgArray;             // as sent: dictionaries with "text" and "url"
  std::vector<std::shared_ptr<OtherUserObj>> richGuysArray;
  std::int64_t incomeOfLiver = 0;
  foundation::Value liveStream;              // host side: the stream object, unchanged
  std::string coverImageSrc;                 // viewer side from here on
  std::string watchURL;
  std::string playbackURL;
  bool isMyCanTalkInThisRoom = false;

  // Never null.
  static std::shared_ptr<LiveObj> convertToLiveObjWithDict(const foundation::Value& dict, bool isLiver);
  // Viewer-side models, in input order.
  static std::vector<std::shared_ptr<LiveObj>> convertToLiveObjArrayWithDictArray(const foundation::Value& dictArray);
};
