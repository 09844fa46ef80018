#pragma once
// goToVC: the navigation dispatcher, the one place through which the app
// opens its shared destinations (web-activity page, login screen, the host's
// preview or authorisation form, the host's live screen, a viewer's live room
// or a replay page, fans and follows, recharge, contributor ranking), and
// which resolves a navigation target (goToType, goToIdOrURL) into one of
// them: type 2 a web page, type 3 a host's room (a replay page for an
// address starting with "http"), anything else nothing. Every destination
// goes on the application delegate's root navigation stack; the screens are
// made from their interface files (DestinationScreens.h).
//
// Thread safety: main thread only; callers on other queues hop to the main
// queue first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Src/core/data/ADObj.h"
#include "Src/core/data/LiveObj.h"
#include "platform/uikit/UINavigationController.h"

class goToVC {
 public:
  static constexpr std::int32_t kWebPageType = 2;
  static constexpr std::int32_t kLiveRoomType = 3;
  static constexpr const char* kReplayTitle = "精彩回放";
  static constexpr const char* kDataErrorMessage = "数据出错啦。";
  static constexpr std::int32_t kToastLocation = 2;
  // The last system major version on which the pop back from the login
  // screen is not animated.
  static constexpr int kLastUnanimatedPopSystem = 7;

  // The dispatcher, created on first use (SharedInstance).
  static std::shared_ptr<goToVC> sharedInstance();

  void goToADSomewhereWithADObj(const ADObj& adObj);
  // A target opened from outside the app (a push, a link): it replaces the
  // room being watched (closeWatchedRoom), a page (an activity or a replay)
  // as a room does. The toast of the screen it covers and what the root
  // stack presents (as cancelled) end first, before the next screen shows.
  void goToADSomewhereFromOutside(const ADObj& adObj);
  // Routes in the order a person made them. Each route a person makes (a
  // push or a link opened, the room closed with its ✕) takes a ticket; a
  // route that waits before it goes (a push, PushManager::kRouteDelay) goes
  // only while its ticket is still the last one taken: a later route wins
  // over it, and a ✕ tapped meanwhile drops it.
  std::uint64_t takeRouteTicket() { return ++lastRouteTicket_; }
  bool isLastRouteTicket(std::uint64_t ticket) const { return ticket == lastRouteTicket_; }
  // A room target that is a replay page's address rather than a host's uid.
  static bool isReplayAddress(const std::string& liverUidOrURL);
  void goToActivityViewWithURL(const std::string& url, const std::optional<std::string>& title);
  void goToLoginVC();
  // After a login: pops to the screen below the login screen (`last`) or to
  // the login screen itself; to the bottom screen when there is none.
  void popToLoginVCOrToLoginVCLast(bool last, bool isNeedAnimation);
  // The preview (presented) for an authorised host, else the authorisation
  // form; checks neither login nor permissions.
  void goToPreviewLiveVC();
  // The host's live screen replaces the room being watched (closeWatchedRoom).
  // False, with a toast, when the live model lacks a room or stream id.
  bool goToLiveVideoVCWittLiveInfoDic(const std::shared_ptr<LiveObj>& liveObj, bool isNeedAnimation);
  // The new room replaces the room being watched (closeWatchedRoom).
  void goToWatchLiveWithLiverUid(const std::string& liverUid, const std::shared_ptr<LiveObj>& liveObj);
  // Closes the viewer's room on the root stack, if there is one: the room
  // leaves and closes itself with every screen over it, so the stack goes
  // back to the screen under the room (not animated). True when a room was
  // closed. Every route that replaces a room goes through here.
  bool closeWatchedRoom();
  void goToFocusAndFansVCWithType(std::int32_t type, const std::string& uid);
  void goToRecharge();
  void goToRichGuysVCWithUid(const std::string& uid);

  // The last web-activity page opened; kept until the next one opens.
  uikit::UIViewControllerPtr activityVC;

 private:
  static void push(const uikit::UIViewControllerPtr& screen, bool animated);

  std::uint64_t lastRouteTicket_ = 0;
};
