#pragma once
// MeVC: the logged-in user's own page, the second home tab. A header with
// the head picture over a blurred copy of itself, nickname, passport number
// (the uid), signature, received mileage and balance; a three-section menu
// of counts and destinations; entries to profile editing, sharing the app,
// the mileage exchange (or WeChat binding when the user's km_go_type is not
// 2) and recharge. Each time it comes on screen it redraws from the stored
// user, then refreshes that user from the server ("User"/"hommePage") and
// redraws again; the balance follows every new balance the app learns
// (UserManager::kMoneyChangeNotification), and the count of follows every
// follow and unfollow, wherever it was made (kFollowChangeNotification).
// The background is downloaded and blurred only when the head picture's
// address changed. Drawn for another traveller than the last
// time (after a log-out), the page starts again at its top.
//
// Thread safety: main thread only; the blur runs on the screen's own serial
// queue and comes back to the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

#include "Src/account/people/PersonHeadView.h"
#include "Src/ui/BaseViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class MeVC : public BaseViewController, public uikit::UITableViewDataSource, public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kInterfaceFile = "MeVC";
  static constexpr double kRowHeight = 45;
  static constexpr double kSectionHeaderHeight = 10;
  static constexpr double kLastSectionFooterHeight = 10;
  static constexpr double kHeaderHeight = 270;
  static constexpr double kGlassDefaultHeight = 200;
  static constexpr double kBlurFadeDistance = 60;
  static constexpr double kBlurLevel = 0.7;
  static constexpr double kDividerWidth = 0.5;
  static constexpr std::size_t kShortestBigHeadURL = 6;
  static constexpr std::int32_t kExchangeKmGoType = 2;
  static constexpr const char* kShareSucceeded = "哇哈哈，分享成功！";
  static constexpr const char* kShareFailed = "泪奔，分享木有成功";

  static void registerInterfaceFile();
  ~MeVC() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void refreshTheView();
  void getUserDataFromServer();
  void glassBlurHandle();
  void goToEditInfo();
  void goToShare();
  void goToReceivedKMDetail();
  void goToMoney();

  long numberOfSectionsInTableView(uikit::UITableView&) override { return 3; }
  long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  double tableViewHeightForHeaderInSection(uikit::UITableView&, long) override;
  double tableViewHeightForFooterInSection(uikit::UITableView&, long section) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;
  void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;

  double bgImageViewDefaultHeight = 0;
  std::string backImagePic;
  std::vector<std::string> sectionFirstArray;
  std::vector<std::string> sectionSecondArray;
  std::vector<std::string> secitonThirdArray;
  uikit::UIViewPtr tableHeaderView;
  std::shared_ptr<uikit::UITableView> myTableView;
  double glassBgViewTopSpace = 0;
  double glassBgViewHeight = kGlassDefaultHeight;
  std::shared_ptr<uikit::UIImageView> bgImageView;
  uikit::UIViewPtr glassView;
  uikit::UIViewPtr personHeaderBgView;
  std::shared_ptr<uikit::UILabel> nameLabel;
  std::shared_ptr<uikit::UILabel> uidLabel;
  std::shared_ptr<uikit::UILabel> declarationLabel;
  std::shared_ptr<PersonHeadView> personView;
  std::shared_ptr<uikit::UILabel> receivedKMLabel;
  std::shared_ptr<uikit::UILabel> moneyLabel;
  double headerBottomMiddleViewWidth = 1;
  std::shared_ptr<uikit::UIButton> editBtn;
  std::shared_ptr<uikit::UIButton> shareBtn;
  std::shared_ptr<uikit::UIButton> receivedKMBtn;
  std::shared_ptr<uikit::UIButton> moneyBtn;

 private:
  void buildHeader();
  void layoutGlass();
  void showBackground(const std::string& headPic);

  std::shared_ptr<foundation::DispatchQueue> blurQueue_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> moneyObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> followObserver_;
  uikit::UIViewPtr headerDivider_;
  // The head picture whose download for the background is under way: a
  // refresh arriving before it ends does not download and blur it again.
  std::optional<std::string> loadingBackImagePic_;
  // The traveller whose page was drawn last.
  std::string shownUid_;
};
