#pragma once
// PersonCenterView: the app's one user card. showWithPersonUid slides it up
// over the top screen of the root navigation stack and loads the person
// from the server; the card shows the head picture, nickname, passport
// number, praises, signature, follows, fans, broadcast time and the flags
// of the countries the person broadcast from, and offers follow, watch,
// report and the talk ban in the user's own room. The follow is the one
// UserManager holds: the card shows it as the card loads and whenever it
// changes, wherever it was changed. Accepted ban changes are posted as
// KNotification_BlackSomeoneChange with the person as the object.
//
// Closing the card cancels only the card's own requests, silently (the
// profile and report it started are owned by the card's ScreenRequests, and
// their wait view goes with them); a reply that still arrives after the
// close, or after the card was opened for someone else, changes nothing. A
// follow or ban it asked for is the world's answer: it runs on and is taken
// once the card has gone, only its wait view going with the card. Other
// requests of the app keep running. The card's sheet and its report
// confirmation are shown over the card: they go when the card
// closes or the screen under it closes, so they act on the person shown or
// not at all. The card is the screen's it was opened over: once that screen
// leaves the screen by any route, the card closes at once, its requests
// cancelled, so nothing of it (a wait view, a failure, a report's thanks)
// shows over the screen that took its place.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/account/people/PersonHeadView.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/data/OtherUserObj.h"
#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class PersonCenterView : public uikit::UIView,
                         public PersonCenterCard,
                         public uikit::UICollectionViewDataSource,
                         public uikit::UIActionSheetDelegate,
                         public uikit::UIAlertViewDelegate {
 public:
  static constexpr double kCardWidth = 300;
  static constexpr double kCardHeightWithCountries = 387;
  static constexpr double kCardHeightWithoutCountries = 333;
  static constexpr double kCountriesRowHeight = 54;
  static constexpr double kCornerRadius = 8;
  static constexpr double kFocusCornerRadius = 5;
  static constexpr double kDividerHeight = 0.5;
  static constexpr double kDimAlpha = 0.3;
  static constexpr double kOpenDuration = 0.45;
  static constexpr double kOpenDamping = 0.8;
  static constexpr double kOpenVelocity = 5;
  static constexpr double kCloseDuration = 0.25;
  // After a failed load the card closes this long after the toast.
  static constexpr double kFailedLoadCloseDelay = 0.45;

  // The heart before the praise count, in the spaces its text leaves.
  static constexpr const char* kPraiseIconImage = "person_icon_praise.png";
  static constexpr double kPraiseIconSide = 18;

  static constexpr const char* kIllegalUserMessage = "非法用户";
  static constexpr const char* kLoadFailedMessage = "获取用户信息失败";
  static constexpr const char* kSelfMessage = "这个是你自己哦";
  static constexpr const char* kReportTitle = "举报";
  static constexpr const char* kBanTitle = "屏蔽他的发言";
  static constexpr const char* kLiftBanTitle = "取消屏蔽他的发言";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kReportConfirmTitle = "确定要举报此人";
  static constexpr const char* kConfirmTitle = "确定";
  static constexpr const char* kReportReason = "举报一下";

  // init: the card and its layout, detached.
  static std::shared_ptr<PersonCenterView> create();
  // Registers create() as the app's card maker.
  static void registerCard();

  void showWithPersonUid(const std::string& uid) override;
  void handleAfterGetUserObj(const std::shared_ptr<OtherUserObj>& user);
  void close() override;

  void doClose();
  void doFocus();
  void doWatch();
  void goToSet();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView& view,
                                                                      const uikit::NSIndexPath& path) override;
  void actionSheetClickedButtonAtIndex(uikit::UIActionSheet& sheet, long index) override;
  void alertViewClickedButtonAtIndex(uikit::UIAlertView& alert, long index) override;
  void layoutSubviews() override;
  // The screen the card was opened over has left the screen (closed,
  // replaced or covered): the card goes with it at once.
  void didMoveToWindow() override;

  std::string uid;
  std::shared_ptr<OtherUserObj> userObj;
  bool isMyself = false;

  uikit::UIViewPtr backgroundView;  // the dimmed area; a tap there closes
  uikit::UIViewPtr customView;
  uikit::UIViewPtr containerView;
  std::shared_ptr<uikit::UIButton> closeBtn, setBtn, focusBtn, isLivingBtn;
  std::shared_ptr<PersonHeadView> personHeaderView;
  std::shared_ptr<uikit::UILabel> nameLabel, praiseNumLabel, passportLabel, liverIntroLabel, focusNumLabel,
      fansNumLabel, liveDurationLabel;
  std::shared_ptr<uikit::UIImageView> praiseIconView;
  uikit::UIViewPtr fourthBgView;
  std::shared_ptr<uikit::UICollectionView> countryCollectionView;
  double countryBgViewHeight = 0;
  uikit::UIViewPtr firstBottomLine, thridBottomLine, fourthBottomLine;

 private:
  PersonCenterView();
  void setUp();
  void buildCard();
  void requestPerson();
  void handleLoadFailure(std::uint64_t opening);
  // The person's follow and fans as the card holds them.
  void showFollow();
  // A follow of the logged-in user changed (kFollowChangeNotification):
  // the card shows it when it is of the person shown.
  void followTheFollow(const foundation::Notification& note);
  void report();
  void blackSomeone();
  std::shared_ptr<PersonCenterView> self();

  // Counts openings and closings; a reply or delayed close that belongs to
  // an earlier one is dropped.
  std::uint64_t opening_ = 0;
  // The card's own running requests, cancelled when it closes.
  const std::shared_ptr<ScreenRequests> requests_ = std::make_shared<ScreenRequests>();
};
