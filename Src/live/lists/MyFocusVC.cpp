/*
 * Shows the followed lives as a grid, or a notice panel inside that grid when there is nothing to
 * show. The login state and dataArray decide between the two, and handleTheNoLoginView turns them
 * into panel, texts, scrolling and top inset. Loading, a reply, a login change and an ended live
 * all lead to that method, so call it after any change to either input. It needs the grid and
 * panel from initCollectionView.
 */
#include "Src/live/lists/MyFocusVC.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/HomeScreen.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/core/ScreenPageSender.h"
#include "Src/live/lists/ListScreenSupport.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

namespace {

// Sizes in points for the notice panel. With the gaps used below, the label spans 10 to 60, the
// first button starts at 68 and the log-in button at 106.
constexpr double kLabelHeight = 50;
constexpr double kButtonWidth = 180;
constexpr double kButtonHeight = 30;
constexpr double kLoginButtonWidth = 80;
constexpr double kNoticeFontSize = 14;

// Asked afresh at each use and not stored, so a log-in or log-out counts from the next call on.
bool isLoggedIn() { return UserManager::sharedInstance()->isLegalLogin(); }

// Holds what the two panel buttons have in common; the caller adds background colour and action.
std::shared_ptr<uikit::UIButton> roundButton(const uikit::CGRect& frame, const std::string& title) {
  auto button = std::make_shared<uikit::UIButton>(frame);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  button->layer()->setCornerRadius(MyFocusVC::kButtonCornerRadius);
  return button;
}

}  // namespace

std::shared_ptr<MyFocusVC> MyFocusVC::self() { return std::static_pointer_cast<MyFocusVC>(shared_from_this()); }

void MyFocusVC::loadView() {
  setView(std::make_shared<travel::lists::ListRootView>(uikit::UIScreen::mainScreen().bounds()));
}

void MyFocusVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Comes before the steps below, which use the grid, the layout and the panel views it creates.
  initCollectionView();
  // Puts the right panel up before any reply. Logged out, no request is sent, so this is what the
  // user keeps seeing.
  handleTheNoLoginView();
  handleWithLoginStateChage();
  // Uses the full state update, not just a reload, because losing the last card must bring the
  // notice panel back.
  travel::lists::dropEndedLives(*this, dataArray, whileAlive([this] { handleTheNoLoginView(); }));
  view()->layoutIfNeeded();
  if (!pullRefreshView) {
    pullRefreshView = PullRefreshView::initWithParentView(myCollectionView,
                                                          whileAlive([this] { getDataAndIsNeedPlayWaitView(false); }));
  }
  // Runs last, when the grid, panel and pull view that the reply works on exist.
  getDataAndIsNeedPlayWaitView(true);
}

void MyFocusVC::initCollectionView() {
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  myFlowLayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  myCollectionView = std::make_shared<uikit::UICollectionView>(view()->bounds(), myFlowLayout);
  LiveEntranceCardCell::setUpGrid(*myCollectionView, *myFlowLayout, width);
  myCollectionView->setAlwaysBounceVertical(true);
  myCollectionView->setDataSource(std::static_pointer_cast<uikit::UICollectionViewDataSource>(self()));
  myCollectionView->setDelegate(std::static_pointer_cast<uikit::UICollectionViewDelegate>(self()));
  view()->addSubview(myCollectionView);
  if (auto* root = dynamic_cast<travel::lists::ListRootView*>(view().get())) root->list = myCollectionView;
  // Only builds the panel; handleTheNoLoginView decides whether it is attached to the grid.
  buildNoticePanel();
}

// The notice panel: its text, the button to the hot list (or the log-in)
// and, logged out, the log-in button.
void MyFocusVC::buildNoticePanel() {
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  noFriendLivingBgView = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, kPanelHeight));
  noFriendLivingLabel = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 10, width, kLabelHeight));
  // Zero means no line limit, which the notice texts need because they contain a line break.
  noFriendLivingLabel->setNumberOfLines(0);
  noFriendLivingLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  noFriendLivingLabel->setTextColor(uikit::UIColor::colorWithWhite(0.4, 1));
  noFriendLivingLabel->setFont(uikit::UIFont::systemFontOfSize(kNoticeFontSize));
  noFriendLivingBgView->addSubview(noFriendLivingLabel);

  // Centred across the screen: at a width of 320, x is (320 - 180) / 2 = 70. The title stays empty
  // here because handleTheNoLoginView sets it according to the login state.
  noFriendLivingBtn = roundButton(
      uikit::CGRectMake((width - kButtonWidth) / 2, 10 + kLabelHeight + 8, kButtonWidth, kButtonHeight), "");
  noFriendLivingBtn->setBackgroundColor(uikit::UIColor::colorWithRed(0.95, 0.45, 0.3, 1));
  noFriendLivingBtn->layer()->setBorderWidth(1);
  noFriendLivingBtn->layer()->setBorderColor(uikit::UIColor::whiteColor());
  // One action serves both titles, since goToHot itself turns to the log-in when nobody is logged
  // in.
  noFriendLivingBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goToHot(); }),
                               uikit::UIControlEventTouchUpInside);
  noFriendLivingBgView->addSubview(noFriendLivingBtn);

  // Sits 8 points under the first button, which ends at 98. At a width of 320, x is (320 - 80) / 2
  // = 120.
  loginBtn = roundButton(uikit::CGRectMake((width - kLoginButtonWidth) / 2, 10 + kLabelHeight + 8 + kButtonHeight + 8,
                                           kLoginButtonWidth, kButtonHeight),
                         kLoginButton);
  loginBtn->setBackgroundColor(uikit::UIColor::colorWithWhite(0.55, 1));
  loginBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goToLogin(); }), uikit::UIControlEventTouchUpInside);
  noFriendLivingBgView->addSubview(loginBtn);
}

// Derives the whole screen state from the login state and dataArray, keeping nothing from the
// previous state, so it can be called repeatedly. Logged out shows the panel with the log-in
// button; logged in and empty shows it without; logged in with cards removes it.
void MyFocusVC::handleTheNoLoginView() {
  const bool loggedIn = isLoggedIn();
  const bool showPanel = !loggedIn || dataArray.empty();
  myCollectionView->setScrollEnabled(loggedIn);
  // The empty offset of 144 is the panel's 134 plus the usual 10, so the grid's section starts
  // below the panel. The other states use 10.
  offsetTop = loggedIn && dataArray.empty() ? kEmptyOffsetTop : kCardsOffsetTop;
  if (showPanel) {
    // Adding a view that is already in the grid only brings it to the front, so repeated calls do
    // not stack panels.
    myCollectionView->addSubview(noFriendLivingBgView);
  } else {
    noFriendLivingBgView->removeFromSuperview();
  }
  noFriendLivingLabel->setText(loggedIn ? kNoLiveText : kNoLoginText);
  noFriendLivingBtn->setTitle(loggedIn ? kNoLiveButton : kNoLoginButton, uikit::UIControlStateNormal);
  loginBtn->setHidden(loggedIn);
  // The section inset comes from offsetTop through the delegate method, so the layout has to be
  // told to ask for it again.
  myFlowLayout->invalidateLayout();
  myCollectionView->reloadData();
}

// Reacts to log-in and log-out while the screen exists. The notification's object is true for a
// log-in.
void MyFocusVC::handleWithLoginStateChage() {
  foundation::NotificationCenter::defaultCenter().addObserver(shared_from_this(),
                                                              UserManager::kLoginStateChangeNotification,
                                                              whileAlive([this](const foundation::Notification& note) {
                                                                if (note.object.boolValue()) {
                                                                  // The state update below does not wait for this
                                                                  // reply: after a log-in without cards the panel
                                                                  // points to the hot list until the lives arrive.
                                                                  getDataAndIsNeedPlayWaitView(true);
                                                                } else {
                                                                  // Cleared before the state update, so that the lives
                                                                  // of the user who left are gone from the grid at
                                                                  // once.
                                                                  dataArray.clear();
                                                                  myCollectionView->reloadData();
                                                                }
                                                                handleTheNoLoginView();
                                                              }));
}

void MyFocusVC::getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) {
  // Before the view has loaded there is no grid to fill: loading it asks
  // for the list.
  if (!isLoggedIn() || !isViewLoaded()) return;
  // The followed lives come whole, in one unpaged answer.
  travel::screenPageSender(*this, "Live", "focusList")(Value(), isNeedPlayWaitView,
                                                        [this](const Value& reply, bool success) {
                                                          // Comes before the success test so that a failed
                                                          // refresh also ends the pull-down. A failure then
                                                          // leaves the cards as they were.
                                                          if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                                                          if (!success) return;
                                                          // Replaces the array instead of appending, as the
                                                          // reply is the complete list. An empty list brings
                                                          // up the notice panel.
                                                          dataArray =
                                                              LiveObj::convertToLiveObjArrayWithDictArray(reply["list"]);
                                                          handleTheNoLoginView();
                                                        });
}

// Switches the home screen to its hot column, or starts the log-in when logged out. It does
// nothing if the app delegate, the first tab or its columns are not available.
void MyFocusVC::goToHot() {
  if (!isLoggedIn()) return goToLogin();
  const auto delegate = AppDelegate::current();
  // The emptiness test must precede front(), which is undefined on an empty array.
  if (!delegate || delegate->homeTabBarControllersArray.empty()) return;
  const auto* tab = dynamic_cast<HomeLiveListTab*>(delegate->homeTabBarControllersArray.front().get());
  // A first tab of another type gives a null tab, and the expression then yields null columns, so
  // nothing is clicked.
  if (const auto columns = tab ? tab->liveListColumns() : nullptr) columns->autoClickedTabBarWithIndex(kHotColumn);
}

void MyFocusVC::goToLogin() { UserManager::sharedInstance()->handleWhenIsNotLoginIn(); }

long MyFocusVC::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UICollectionViewCellPtr MyFocusVC::collectionViewCellForItemAtIndexPath(uikit::UICollectionView& grid,
                                                                               const uikit::NSIndexPath& path) {
  return travel::lists::liveCardCell(grid, path, dataArray);
}

void MyFocusVC::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath& path) {
  travel::lists::openLiveOfRow(path, dataArray);
}

// Answers the layout with the offset last chosen by handleTheNoLoginView. It is a delegate method,
// not a fixed layout value, because the offset changes with the state.
std::optional<uikit::UIEdgeInsets> MyFocusVC::collectionViewLayoutInsetForSectionAtIndex(uikit::UICollectionView&,
                                                                                         uikit::UICollectionViewLayout&,
                                                                                         long) {
  return LiveEntranceCardCell::sectionInsetBelow(offsetTop);
}
