#pragma once
// MyFocusVC: the home's "关注" column, the lives the followed hosts are
// running now, from "Live" / "focusList" in one reply (no paging), as
// LiveEntranceCardCell cards two a row. Instead of cards it shows a notice
// panel inside the grid: logged out, an invitation to log in (the grid does
// not scroll and the log-in button shows); logged in without cards, a pointer
// to the hot list below which the (empty) grid starts kEmptyOffsetTop down.
// It follows "userLoginStateChange": a log-in loads the list, a log-out
// empties it at once. A live a room finds over leaves the grid at once.
//
// Thread safety: main thread only.

#include <memory>
#include <vector>

#include "Src/core/DestinationScreens.h"
#include "Src/core/data/LiveObj.h"
#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UILabel.h"

class MyFocusVC : public BaseViewController,
                  public MyFocusColumnScreen,
                  public uikit::UICollectionViewDataSource,
                  public uikit::UICollectionViewDelegateFlowLayout {
 public:
  static constexpr double kCardsOffsetTop = 10;
  static constexpr double kEmptyOffsetTop = 144;
  static constexpr double kPanelHeight = 134;
  static constexpr double kButtonCornerRadius = 11;
  static constexpr int kHotColumn = 1;
  static constexpr const char* kNoLiveText = "你的好友静悄悄\n此时还没有直播";
  static constexpr const char* kNoLiveButton = "去看看最新精彩直播";
  static constexpr const char* kNoLoginText = "你还没有登录\n登录后观看精彩直播";
  static constexpr const char* kNoLoginButton = "登录观看最新精彩直播";
  static constexpr const char* kLoginButton = "登录";

  void loadView() override;
  void viewDidLoad() override;

  // Loads the list; nothing while logged out or before the view has loaded.
  void getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) override;
  void handleTheNoLoginView();
  void handleWithLoginStateChage();
  void initCollectionView();
  void goToHot();
  void goToLogin();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView& grid,
                                                                      const uikit::NSIndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath& path) override;
  std::optional<uikit::UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(uikit::UICollectionView&,
                                                                                uikit::UICollectionViewLayout&,
                                                                                long) override;

  std::vector<std::shared_ptr<LiveObj>> dataArray;
  std::shared_ptr<uikit::UICollectionView> myCollectionView;
  std::shared_ptr<uikit::UICollectionViewFlowLayout> myFlowLayout;
  double offsetTop = kCardsOffsetTop;
  std::shared_ptr<uikit::UIView> noFriendLivingBgView;
  std::shared_ptr<uikit::UILabel> noFriendLivingLabel;
  std::shared_ptr<uikit::UIButton> noFriendLivingBtn;
  std::shared_ptr<uikit::UIButton> loginBtn;

 private:
  void buildNoticePanel();
  std::shared_ptr<MyFocusVC> self();
};
