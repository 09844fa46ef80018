#pragma once
// The list side of the local application server: the live lists, the
// followed lives, a live's viewers and the system messages, paged as the
// app pages them. Installed on an AppServer, it answers:
// - "Live"/"getList": the hot list ("hot" "1", with the carousel entries
//   under "scoll" on its first page) or the newest list (any other "hot");
// - "Live"/"focusList": the followed lives, in one reply (no paging);
// - "Live"/"watchUser": the viewers of the live at "live_uid";
// - "Index"/"getSysmsg": the system messages.
// A page starts after the cursor "last_id" ("0" or absent: the beginning)
// and holds at most "limit" items (kDefaultLimit when absent or not a
// positive number); its "last_id" is the cursor of the next page and
// "have_next" tells whether one exists. A cursor that is no position of the
// list is refused. One-shot replies scripted on the server come first.
//
// Thread safety: every public member may be called from any thread; the
// handlers run on the server's threads.

#include <map>
#include <mutex>
#include <string>

#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/appserver/ListPaging.h"

namespace peers {

class LiveListBook {
 public:
  static constexpr int kDefaultLimit = 20;
  static constexpr const char* kBadCursorMessage = peers::kBadCursorMessage;

  void install(AppServer& server);

  // Each list is an array of the dictionaries the server sends.
  void setHotLives(foundation::Value lives);
  void setNewLives(foundation::Value lives);
  void setCarousel(foundation::Value entries);
  void setFocusLives(foundation::Value lives);
  void setViewers(const std::string& liveUid, foundation::Value viewers);
  void setSystemMessages(foundation::Value messages);

 private:
  // The page the request asks for, its keys added to `payload`.
  AppReply pageOf(const foundation::Value& list, const AppRequest& request, foundation::Value payload) const;

  mutable std::mutex mutex_;
  foundation::Value hot_ = foundation::Value::makeArray();
  foundation::Value newest_ = foundation::Value::makeArray();
  foundation::Value carousel_ = foundation::Value::makeArray();
  foundation::Value focus_ = foundation::Value::makeArray();
  std::map<std::string, foundation::Value> viewers_;
  foundation::Value messages_ = foundation::Value::makeArray();
};

}  // namespace peers
