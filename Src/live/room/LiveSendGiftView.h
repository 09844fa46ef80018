#pragma once
// LiveSendGiftView: the panel in which a viewer picks a paid gift and sends
// it to the room's host. It loads the catalogue and the balance ("Live" /
// "giftList"), shows the gifts in a paged grid of SendGiftCVCells, buys one
// gift per tap of the send button ("Live" / "gifts") and hands the server's
// reply to the room chat, which announces it. A gift that allows combos
// opens a combo bar whose button sends the same gift again during a 2 s
// window (its label shows the seconds left, to a tenth). A balance too
// low offers the recharge screen; the balance label follows
// "KNotification_MyMoneyChange".
//
// Every purchase request carries a purchase id of its own, made per tap, so
// the server charges a request it sees twice only once; the reply always
// comes back (also without network), so a tap is never left unanswered.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Src/live/room/GiftObj.h"
#include "Src/ui/ChatFaceTopCollectionViewFlowLayout.h"
#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"

class LiveContainerView;

class SendGiftCVCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kNibName = "SendGiftCVCell";
  static constexpr const char* kIdentifier = "SendGiftCVCellIdentifier";

  static std::shared_ptr<SendGiftCVCell> create();
  void configureWithGiftObj(const GiftObj& gift);

  std::weak_ptr<uikit::UIImageView> myImageView;
  std::weak_ptr<uikit::UILabel> nameLabel;
  std::weak_ptr<uikit::UILabel> costLabel;
  std::weak_ptr<uikit::UIImageView> selectedTagsImageView;
  std::weak_ptr<uikit::UIImageView> comboImageView;
};

class LiveSendGiftView : public uikit::UIView,
                         public uikit::UICollectionViewDataSource,
                         public uikit::UICollectionViewDelegate,
                         public uikit::UIAlertViewDelegate {
 public:
  static constexpr const char* kNibName = "LiveSendGiftView";
  static constexpr const char* kPurchaseIdKey = "purchase_id";
  static constexpr int kGiftsPerRow = 4;
  static constexpr int kGiftsPerPage = 8;
  static constexpr double kSlideSeconds = 0.25;
  static constexpr double kBodyAlpha = 0.8;
  // The combo window: this many ticks of kComboTickSeconds.
  static constexpr int kComboTicks = 20;
  static constexpr double kComboTickSeconds = 0.1;
  static constexpr int kLowBalanceFlag = 2;
  static constexpr const char* kNoSelectionToast = "请先选择要赠送的礼物";
  static constexpr const char* kLowBalanceTitle = "余额不足";
  static constexpr const char* kLowBalanceMessage = "当前余额不足，充值才能继续送礼物，是否去充值";
  static constexpr const char* kCancelButton = "取消";
  static constexpr const char* kRechargeButton = "充值";

  static std::shared_ptr<LiveSendGiftView> create(const std::string& liverUId,
                                                  const std::shared_ptr<LiveContainerView>& container);
  LiveSendGiftView(std::string liverUId, const std::shared_ptr<LiveContainerView>& container);
  ~LiveSendGiftView() override;

  void show();
  void hide();
  void destory();
  void sendGift();
  void comboSendGift();
  void goToRecharge();
  void getData();
  void handleSendGiftDataWithServer();
  void handleComboGiftTimer();
  void comboTiming();
  // The combo label's text with this many ticks left: "2.0 s" at the start.
  static std::string comboTimeText(int ticksLeft);
  bool isComboBarShown() const;

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView&,
                                                                     const uikit::NSIndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath&) override;
  void scrollViewDidEndDecelerating(uikit::UIScrollView&) override;
  void alertViewClickedButtonAtIndex(uikit::UIAlertView&, long index) override;

  std::string liverUId;
  std::weak_ptr<LiveContainerView> liveContainerView;
  std::vector<std::shared_ptr<GiftObj>> dataArray;
  std::shared_ptr<GiftObj> currentSelectedObj;
  uikit::UIViewPtr customView;
  std::weak_ptr<uikit::UICollectionView> myCollectionView;
  std::shared_ptr<ChatFaceTopCollectionViewFlowLayout> layout;
  std::shared_ptr<uikit::UIPageControl> pageControl;
  std::weak_ptr<uikit::UILabel> moneyLabel;
  std::weak_ptr<uikit::UIButton> sendButton;
  std::weak_ptr<uikit::UIButton> rechargeButton;
  uikit::UIViewPtr COMBOContainerView;
  std::weak_ptr<uikit::UIView> COMBOBgView;
  std::weak_ptr<uikit::UIButton> comboButton;
  std::weak_ptr<uikit::UILabel> comboTimeLabel;
  travel::Ticker comboTimer;
  std::int32_t currentLeftTime = 0;

 private:
  void setUp();
  void refreshWhenAddMoneySuccess();
  // The requests of the room screen the view lies over.
  std::shared_ptr<ScreenRequests> roomRequests() const;
  std::shared_ptr<ChatFaceTopCollectionViewFlowLayout> getFlowLayout();
  std::string newPurchaseId();
  void showComboTimeLeft();

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> moneyObserver_;
  std::uint64_t purchaseCount_ = 0;
};
