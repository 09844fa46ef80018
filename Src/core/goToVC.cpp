/*
 * Opens the app's shared screens on the root navigation stack. Most routes make a screen from its
 * interface file, fill its contract if it has one, and hand it to push; the host preview is
 * presented instead. A navigation target is first resolved by type and then joins those same
 * routes. The routes that open a live room first close the one being watched, so the order of
 * closing, filling and pushing matters throughout.
 */
#include "Src/core/goToVC.h"

#include <cstdlib>

#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/ValueReading.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"

namespace {

// A new screen from its interface file, with its contract when it has one.
template <class Contract>
std::pair<uikit::UIViewControllerPtr, Contract*> makeScreen(const char* interfaceFile) {
  // The contract pointer is borrowed from the screen beside it in the pair. It is null when the
  // screen is null or lacks the contract, so callers test it before filling, and a screen without
  // one is still pushed.
  uikit::UIViewControllerPtr screen = travel::destination::instantiateDestination(interfaceFile);
  return {screen, dynamic_cast<Contract*>(screen.get())};
}

}  // namespace

std::shared_ptr<goToVC> goToVC::sharedInstance() { return SharedInstance<goToVC>::get(); }

void goToVC::push(const uikit::UIViewControllerPtr& screen, bool animated) {
  // Without a root stack or a screen the route quietly does nothing.
  const auto nav = AppDelegate::currentRootNav();
  if (nav && screen) nav->pushViewController(screen, animated);
}

void goToVC::goToADSomewhereWithADObj(const ADObj& adObj) {
  if (adObj.goToType == kWebPageType) {
    goToActivityViewWithURL(adObj.goToIdOrURL,
                            adObj.goToName.empty() ? std::nullopt : std::optional<std::string>(adObj.goToName));
  } else if (adObj.goToType == kLiveRoomType) {
    goToWatchLiveWithLiverUid(adObj.goToIdOrURL, nullptr);
  }
}

void goToVC::goToADSomewhereFromOutside(const ADObj& adObj) {
  // A page (an activity or a replay) is pushed over whatever is on top: the
  // room being watched leaves first. A room replaces the room itself.
  const bool opensPage = adObj.goToType == kWebPageType ||
                         (adObj.goToType == kLiveRoomType && isReplayAddress(adObj.goToIdOrURL));
  // This and the next step run for any target, even one whose type then opens nothing.
  PopManager::sharedInstance().dismissFromSuperView();
  // What the root stack presents itself (the go-live preview, the text-message
  // composer, the launch advert) lies over every screen: it ends first, as
  // cancelled, so the next screen shows on top.
  if (const auto nav = AppDelegate::currentRootNav()) nav->endPresentation();
  // A room target is not closed for here: goToWatchLiveWithLiverUid does it after its own checks,
  // so a refused target leaves the watched room open, and it needs the result to choose the
  // animation.
  if (opensPage) closeWatchedRoom();
  goToADSomewhereWithADObj(adObj);
}

bool goToVC::isReplayAddress(const std::string& liverUidOrURL) { return liverUidOrURL.starts_with("http"); }

void goToVC::goToActivityViewWithURL(const std::string& url, const std::optional<std::string>& title) {
  auto [screen, page] = makeScreen<ActivityPageScreen>(travel::destination::kActivityViewController);
  // Replaced before the push, so it changes even if there is no root stack to show the page.
  activityVC = screen;
  if (page) {
    page->url = url;
    page->titleStr = title;
  }
  push(screen, true);
}

void goToVC::goToLoginVC() {
  push(travel::destination::instantiateDestination(travel::destination::kLoginCoverVC), true);
}

void goToVC::popToLoginVCOrToLoginVCLast(bool last, bool isNeedAnimation) {
  const auto nav = AppDelegate::currentRootNav();
  if (!nav) return;
  const std::vector<uikit::UIViewControllerPtr> stack = nav->viewControllers();
  // Index 0 doubles as "not found", which sends the pop to the bottom screen. With the login
  // screen at index 2, `last` gives target 1, otherwise 2; with it at index 0, both give 0.
  std::size_t loginIndex = 0;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (dynamic_cast<LoginCoverScreen*>(stack[i].get())) {
      loginIndex = i;
      break;
    }
  }
  const std::size_t target = last && loginIndex > 0 ? loginIndex - 1 : loginIndex;
  // Systems before the first supported major version pop without animation.
  const bool animated =
      isNeedAnimation && std::atoi(uikit::UIDevice::currentDevice().systemVersion().c_str()) > kLastUnanimatedPopSystem;
  // Fails only for an empty stack, where target 0 has no screen.
  if (target < stack.size()) nav->popToViewController(stack[target], animated);
}

void goToVC::goToPreviewLiveVC() {
  const auto nav = AppDelegate::currentRootNav();
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!nav) return;
  // No user at all counts as not authorised and leads to the form.
  if (user && user->auth) {
    if (auto preview = travel::destination::instantiateDestination(travel::destination::kPreviewLiveVC)) {
      nav->presentViewController(preview, true);
    }
  } else {
    push(travel::destination::instantiateDestination(travel::destination::kAuthLiveVideoVC), true);
  }
}

bool goToVC::goToLiveVideoVCWittLiveInfoDic(const std::shared_ptr<LiveObj>& liveObj, bool isNeedAnimation) {
  // The stream id must be a non-empty text, so a number is refused. All checks come before the
  // close, so a refused model leaves the watched room in place.
  if (liveObj && !liveObj->roomId.empty() && ValueReading::hasCharacters(liveObj->liveStream["id"])) {
    closeWatchedRoom();
    auto [screen, live] = makeScreen<HostLiveScreen>(travel::destination::kLiveVideoVC);
    if (live) live->liveObj = liveObj;
    push(screen, isNeedAnimation);
    return true;
  }
  const auto& delegate = uikit::UIApplication::sharedApplication().delegate();
  PopManager::sharedInstance().showMessage(kDataErrorMessage, kToastLocation, delegate ? delegate->window() : nullptr);
  return false;
}

void goToVC::goToWatchLiveWithLiverUid(const std::string& liverUid, const std::shared_ptr<LiveObj>& liveObj) {
  const std::shared_ptr<UserManager> session = UserManager::sharedInstance();
  // The session check comes first because the next line uses loginUser() without a null test.
  if (!session->handleWhenIsNotLoginIn() || liverUid.empty()) return;
  if (session->loginUser()->isMyselfInLiving) return;
  // Returns before the close below: a replay opened inside the app is pushed over the watched
  // room.
  if (isReplayAddress(liverUid)) return goToActivityViewWithURL(liverUid, kReplayTitle);

  const bool closedRoom = closeWatchedRoom();
  auto [screen, room] = makeScreen<ViewerRoomScreen>(travel::destination::kPlayLiveVC);
  if (room) {
    room->liverUid = liverUid;
    room->outerLiveObj = liveObj;
  }
  // Animated only when no room was closed; a replacement appears at once.
  push(screen, !closedRoom);
}

bool goToVC::closeWatchedRoom() {
  const auto nav = AppDelegate::currentRootNav();
  if (!nav) return false;
  // A copy of the stack, so the loop's list stays intact while the room takes itself off the real
  // one.
  const std::vector<uikit::UIViewControllerPtr> stack = nav->viewControllers();
  for (const uikit::UIViewControllerPtr& screen : stack) {
    if (auto* room = dynamic_cast<ViewerRoomScreen*>(screen.get())) {
      room->handleWhenGoBackAndIsNeedGoBack(true, false);
      return true;
    }
  }
  return false;
}

void goToVC::goToFocusAndFansVCWithType(std::int32_t type, const std::string& uid) {
  auto [screen, list] = makeScreen<FocusAndFansScreen>(travel::destination::kFocusAndFansVC);
  // Filled before the push, so the screen has its type and uid when it goes on the stack.
  if (list) {
    list->type = type;
    list->uid = uid;
  }
  push(screen, true);
}

void goToVC::goToRecharge() {
  push(travel::destination::instantiateDestination(travel::destination::kMyAccountVC), true);
}

void goToVC::goToRichGuysVCWithUid(const std::string& uid) {
  auto [screen, ranking] = makeScreen<RichGuysDetailScreen>(travel::destination::kRichGuysDetailVC);
  if (ranking) ranking->liverUid = uid;
  push(screen, true);
}
