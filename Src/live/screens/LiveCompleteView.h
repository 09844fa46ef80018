#pragma once
// LiveCompleteView: the full-screen card that closes a broadcast. On the
// host's screen it shows how many people watched and how much mileage the
// live earned (from the "closeLive" reply); on a viewer's room how many
// people watched (from the live-over room command) and, while the viewer
// does not follow the host yet, a follow button, then selected exactly
// while the host is followed (as UserManager tells, wherever she was
// followed). Both can share the app to a platform straight from the card
// and leave with its back button, which runs the block the room screen gave.
//
// Counts are shown as text: a number in the info is written in decimals; a
// missing count leaves its label empty.
//
// The card lets the room show faintly through it, so nothing else may stay
// open between the room and the card: shown over a room screen, it closes
// what was opened over the room there (the user card, a share panel) and
// lies above everything else on that screen.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Src/core/data/LiveObj.h"
#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class LiveCompleteView : public uikit::UIView {
 public:
  static constexpr const char* kNibName = "LiveCompleteView";
  static constexpr double kCardAlpha = 0.9;
  static constexpr double kButtonCornerRadius = 6;
  static constexpr double kButtonBorderWidth = 1;
  static constexpr double kMoneyFontSize = 25;
  // Keys of the host's "closeLive" reply.
  static constexpr const char* kHostViewerNumKey = "has_viewer_num";
  static constexpr const char* kHostMoneyKey = "receive_money";

  using GoBackBlock = std::function<void()>;

  explicit LiveCompleteView(const uikit::CGRect& frame);
  ~LiveCompleteView() override;

  void showWithRelatedInfo(const foundation::Value& info, const std::shared_ptr<LiveObj>& live, GoBackBlock block);
  // Puts the card on top of `screen`, the room screen's view, and closes
  // what was opened over the room there.
  void showOverRoom(uikit::UIView& screen);
  // Hides the follow button and collapses its height.
  void handleTheFocusBtnState();

  // Actions.
  void doFocus(const std::shared_ptr<uikit::UIButton>& sender);
  void goHome();
  void doShare(const std::shared_ptr<uikit::UIButton>& sender);

  uikit::UIViewPtr customView;
  std::weak_ptr<uikit::UILabel> watchNumsLabel;
  std::weak_ptr<uikit::UILabel> receivedMoneyLabel;
  std::weak_ptr<uikit::UIButton> focusBtn;
  std::weak_ptr<uikit::UIButton> goBackBtn;
  // One per platform of the share panel; each button's tag is its index.
  std::vector<std::weak_ptr<uikit::UIButton>> shareButtons;
  // The follow button's height (collapsed to 0 with the button).
  double focusBtnHeight = 0;
  std::weak_ptr<LiveObj> liveObj;
  GoBackBlock goBackBlock;
  // The requests of the room screen the view ends: its follow's wait view
  // goes with it (the follow itself is taken whenever it lands).
  std::shared_ptr<ScreenRequests> roomRequests;

 private:
  void setUp();
  // A follow changed (UserManager::kFollowChangeNotification, `person` its
  // object): the follow button of a viewer's card shows the host's.
  void followTheFollow(const foundation::Value& person);

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> followObserver_;
};
