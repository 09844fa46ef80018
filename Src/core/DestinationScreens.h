#pragma once
// The screens of higher layers that the app core opens, closes or looks for
// (the navigation dispatcher and the login session), without knowing their
// classes. Each screen is built from its own interface file: it is
// registered in the storyboard registry with the file's name as both the
// storyboard name and the screen identifier (registerDestination), and made
// by instantiateDestination. A screen that the app core configures or asks
// something of also derives from the matching contract below, whose member
// names are the screen's own.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Src/core/data/LiveObj.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIView.h"

class PersonCenterCard;

namespace travel::destination {

// Interface file names.
inline constexpr const char* kActivityViewController = "ActivityViewController";
inline constexpr const char* kLoginCoverVC = "LoginCoverVC";
inline constexpr const char* kPreviewLiveVC = "PreviewLiveVC";
inline constexpr const char* kAuthLiveVideoVC = "AuthLiveVideoVC";
inline constexpr const char* kLiveVideoVC = "LiveVideoVC";
inline constexpr const char* kPlayLiveVC = "PlayLiveVC";
inline constexpr const char* kFocusAndFansVC = "FocusAndFansVC";
inline constexpr const char* kMyAccountVC = "MyAccountVC";
inline constexpr const char* kRichGuysDetailVC = "RichGuysDetailVC";
inline constexpr const char* kPersonCenterView = "PersonCenterView";
// The home tabs and what they open.
inline constexpr const char* kIndexVC = "IndexVC";
inline constexpr const char* kMeVC = "MeVC";
inline constexpr const char* kMyFocusVC = "MyFocusVC";
inline constexpr const char* kHotListVC = "HotListVC";
inline constexpr const char* kNewListVC = "NewListVC";
inline constexpr const char* kSearchVC = "SearchVC";
inline constexpr const char* kSysMsgVC = "SysMsgVC";

void registerDestination(const std::string& interfaceFile, uikit::UIStoryboard::Factory factory);
// A new screen; nullptr when nothing is registered under the name.
uikit::UIViewControllerPtr instantiateDestination(const std::string& interfaceFile);

// The other-user card is a view, not a screen: the layer that builds it
// registers its maker in the nib registry under kPersonCenterView.
void registerPersonCenterView(std::function<std::shared_ptr<PersonCenterCard>()> make);
// The app's one card, made through the registered maker on first use; the
// app-wide helper keeps it and every screen shows people on it. Null while
// no maker is registered.
std::shared_ptr<PersonCenterCard> personCenterView();

}  // namespace travel::destination

// ActivityViewController: the web-activity page.
class ActivityPageScreen {
 public:
  virtual ~ActivityPageScreen() = default;
  std::string url;
  std::optional<std::string> titleStr;  // nullopt: no title given
};

// LoginCoverVC: the login screen; found on the root stack by this contract.
class LoginCoverScreen {
 public:
  virtual ~LoginCoverScreen() = default;
};

// LiveVideoVC: the host's live screen.
class HostLiveScreen {
 public:
  virtual ~HostLiveScreen() = default;
  std::shared_ptr<LiveObj> liveObj;
  // Ends the running broadcast (server, room, publisher).
  virtual void handleWhenGoBack() = 0;
};

// PlayLiveVC: a viewer's live room.
class ViewerRoomScreen {
 public:
  virtual ~ViewerRoomScreen() = default;
  std::string liverUid;
  std::shared_ptr<LiveObj> outerLiveObj;  // may be null
  // Tells the server the viewer left and stops the room; with isNeedGoBack
  // the room closes itself and every screen over it (the stack goes back to
  // the screen under the room, whatever lies on top).
  virtual void handleWhenGoBackAndIsNeedGoBack(bool isNeedGoBack, bool isNeedAnimation) = 0;
};

// FocusAndFansVC: the fans (type 1) or follows (any other type) list.
class FocusAndFansScreen {
 public:
  virtual ~FocusAndFansScreen() = default;
  std::int32_t type = 0;
  std::string uid;
};

// RichGuysDetailVC: a host's contributor ranking.
class RichGuysDetailScreen {
 public:
  virtual ~RichGuysDetailScreen() = default;
  std::string liverUid;
};

// MyFocusVC: the column of followed hosts' lives on the home live-list tab.
class MyFocusColumnScreen {
 public:
  virtual ~MyFocusColumnScreen() = default;
  // Reloads the first page, with the wait view when asked; nothing before
  // the column's view has loaded, as loading it loads the list.
  virtual void getDataAndIsNeedPlayWaitView(bool isNeedWaitView) = 0;
};

// HotListVC and NewListVC: the hot and newest live-list columns.
class LiveListColumnScreen {
 public:
  virtual ~LiveListColumnScreen() = default;
  // Reloads the first page, with the wait view when asked; nothing before
  // the column's view has loaded, as loading it loads the first page.
  virtual void getDataAndIsNeedWaitView(bool isNeedWaitView) = 0;
};

// The other-user card kept by the app-wide helper; shown while it has a
// superview.
class PersonCenterCard {
 public:
  virtual ~PersonCenterCard() = default;
  // Slides the card up over the top screen and loads the person.
  virtual void showWithPersonUid(const std::string& uid) = 0;
  // Cancels the running requests and slides the card out.
  virtual void close() = 0;
};
