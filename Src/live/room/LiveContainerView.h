#pragma once
// LiveContainerView: the layer over the video of a live room, on the
// viewer's and on the host's screen. It holds the room chat, the praise
// hearts, the small-gift lanes and the big-gift stage, and shows the host
// card with its follow button, the viewer count, the host's mileage income,
// the strip of top contributors (GiftPersonCVCell) and a watermark. The
// host's and the contributors' pictures open their cards; the viewer count
// opens the room's viewers list. It is
// the first receiver of the chat's router events: it turns them into
// changes of its own views and passes only "Router_LeavePlayLiveRoom" on to
// the screen. On the host's own overlay hearts also appear by themselves
// while someone watches.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/account/people/PersonHeadView.h"
#include "Src/core/data/LiveObj.h"
#include "Src/live/room/LiveChatRoomView.h"
#include "Src/live/room/LiveGiftViews.h"
#include "Src/live/room/ParticleAnimationView.h"
#include "Src/ui/ScreenRequests.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class GiftPersonCVCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kNibName = "GiftPersonCVCell";
  static constexpr const char* kIdentifier = "GiftPersonCVCellIdentifier";
  static constexpr double kSide = 36;

  static std::shared_ptr<GiftPersonCVCell> create();
  GiftPersonCVCell() = default;

  // The contributor's picture, whose tap opens the contributor's card, and
  // the badge of the first three: gold, silver, copper.
  void configureWithUserObj(const std::shared_ptr<OtherUserObj>& user, long index);

  std::weak_ptr<PersonHeadView> personHeaderView;
  std::weak_ptr<uikit::UIImageView> goldImageView;
};

class LiveContainerView : public uikit::UIView, public uikit::UICollectionViewDataSource {
 public:
  static constexpr const char* kNibName = "LiveContainerView";
  static constexpr double kAutoHeartSeconds = 1.0;
  // An automatic heart shows for draws up to kAutoHeartLast of 0...kAutoHeartDrawMax.
  static constexpr int kAutoHeartDrawMax = 20;
  static constexpr int kAutoHeartLast = 8;
  // The host card is this much narrower than the screen.
  static constexpr double kCardSpace = 190;

  // An overlay whose room chat speaks through the app's engine client, or
  // through the given one.
  static std::shared_ptr<LiveContainerView> create(const uikit::CGRect& frame,
                                                   std::shared_ptr<vqsdk::VQClient> client = nullptr);
  LiveContainerView(const uikit::CGRect& frame, std::shared_ptr<vqsdk::VQClient> client);
  ~LiveContainerView() override;

  void setUpChatWithRelatedInfo(const std::shared_ptr<LiveObj>& liveObj);
  // Ends the room chat at `bottom` (in this view's coordinates) where it
  // reached further down, keeping its top, so that controls a screen lays
  // over the room there never cover its rows.
  void keepChatAbove(double bottom);
  void layoutSubviews() override;
  // Offers 关注 exactly while the viewer does not follow the host, as
  // UserManager holds her follow.
  void refreshTheFocusBtnState();
  // Follows the host; a host already followed is not followed again.
  void doFocus();
  void sendPraiseHeartMessage();
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) override;
  void handleWhenDisplayOrNot(bool shown);
  void theKeyboardIsHidden(bool hidden);
  void destory();
  void autoHeart();
  void startShowAutoHeart();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView&,
                                                                     const uikit::NSIndexPath&) override;

  uikit::UIViewPtr customView;
  std::weak_ptr<LiveChatRoomView> liveChatRoomView;
  std::weak_ptr<ParticleAnimationView> heartAnimationView;
  std::weak_ptr<LiveSmallGiftView> liveSmallGiftView;
  std::weak_ptr<LiveBigGiftView> liveBigGiftView;
  std::weak_ptr<uikit::UIView> LiverBgView;
  std::weak_ptr<PersonHeadView> liverUserHeaderView;
  std::weak_ptr<uikit::UILabel> liverNameLabel;
  std::weak_ptr<uikit::UILabel> liverCountryLabel;
  std::weak_ptr<uikit::UIButton> focusLiverBtn;
  std::weak_ptr<uikit::UIView> watchNumsbgView;
  std::weak_ptr<uikit::UILabel> watchNumsLabel;
  std::weak_ptr<uikit::UIView> incomeBgView;
  std::weak_ptr<uikit::UILabel> incomeNumsLabel;
  std::weak_ptr<uikit::UIView> giftPersonBgView;
  std::weak_ptr<uikit::UICollectionView> giftPersonHeaderCV;
  std::weak_ptr<uikit::UILabel> waterMarkingLabel;
  std::weak_ptr<LiveObj> liveObj;
  travel::Ticker autoHeartTimer;
  // The requests of the room screen under the overlay: what the overlay asks
  // for (the follow, the gift list) goes with that screen.
  std::shared_ptr<ScreenRequests> roomRequests;
  // The engine client the room chat uses.
  const std::shared_ptr<vqsdk::VQClient>& client() const { return client_; }

 private:
  void setUpLiverUserView(const LiveObj& room);
  void followTheHostsFollow(const LiveObj& room);
  void showWatchNum();
  void showIncome();
  void refreshRichGuys();

  std::shared_ptr<vqsdk::VQClient> client_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> followObserver_;
};
