/*
 * Shows three live-list columns under a row of titles, with a search and a message button above
 * them. The column view is built at the first viewWillAppear; it asks this class for titles and
 * views by index and reports the column it settles on. shownColumn_ keeps that index, and the
 * tab's own appearance changes are passed to that column's controller. Repeated clicks on the
 * bottom tab or a title, and moves to another column, reload through reloadColumn.
 */
#include "Src/app/IndexVC.h"

#include "Src/app/PlaceholderScreen.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MHandle.h"
#include "Src/core/UserManager.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kButtonSide = 44;
constexpr double kRedDotSide = 8;

// `level` runs from 0 to 255, so grey(36) gives about 0.14 in each colour channel.
uikit::UIColorPtr grey(double level) { return uikit::UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

}  // namespace

// The interface file "IndexVC": the search button on the left and the
// system-message button with its red dot on the right, over a dark ground.
void IndexVC::loadView() {
  auto view = std::make_shared<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
  view->setBackgroundColor(grey(36));
  searchBtn = std::make_shared<uikit::UIButton>(uikit::CGRect{{0, 0}, {kButtonSide, kButtonSide}});
  searchBtn->setTitle("搜索", uikit::UIControlStateNormal);
  searchBtn->setTitleColor(grey(177), uikit::UIControlStateNormal);
  searchBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goToSearch(); }),
                       uikit::UIControlEventTouchUpInside);
  msgBtnBgView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {kButtonSide, kButtonSide}});
  auto msgBtn = std::make_shared<uikit::UIButton>(msgBtnBgView->bounds());
  msgBtn->setTitle("消息", uikit::UIControlStateNormal);
  msgBtn->setTitleColor(grey(177), uikit::UIControlStateNormal);
  msgBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goToMsg(); }), uikit::UIControlEventTouchUpInside);
  msgBtnBgView->addSubview(msgBtn);
  // The left edge is 44 - 8 - 4 = 32, which keeps the dot 4 points from the button's right edge.
  redDot_ = std::make_shared<uikit::UIView>(
      uikit::CGRect{{kButtonSide - kRedDotSide - 4, 8}, {kRedDotSide, kRedDotSide}});
  redDot_->setBackgroundColor(uikit::UIColor::redColor());
  // The dot lies over the button, so it must let touches through to it.
  redDot_->setUserInteractionEnabled(false);
  msgBtnBgView->addSubview(redDot_);
  haveMsgRedView = redDot_;
  setView(view);
}

void IndexVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The tab keeps its dark ground under the column titles.
  view()->setBackgroundColor(grey(36));
}

void IndexVC::viewWillAppear(bool animated) {
  // Has to come first: until the columns exist, column() gives null and the appearance call below
  // would reach nobody.
  setUpColumnScrollView();
  MHandle::sharedInstance()->getSystemMessageHasNew();
  forwardColumnAppearance(true, true, animated);
}

void IndexVC::viewDidAppear(bool animated) { forwardColumnAppearance(true, false, animated); }

void IndexVC::viewWillDisappear(bool animated) { forwardColumnAppearance(false, true, animated); }

void IndexVC::viewDidDisappear(bool animated) { forwardColumnAppearance(false, false, animated); }

// The pointer is borrowed from arrayViews, which keeps the controller alive. It is null for an
// index out of range, and for every index before creatArrayViews has run, so callers must check
// it.
uikit::UIViewController* IndexVC::column(long index) const {
  if (index < 0 || index >= static_cast<long>(arrayViews.size())) return nullptr;
  return arrayViews[static_cast<std::size_t>(index)].get();
}

void IndexVC::forwardColumnAppearance(bool appearing, bool begin, bool animated) {
  uikit::UIViewController* shown = column(shownColumn_);
  if (!shown) return;
  if (begin) {
    shown->beginAppearanceTransition(appearing, animated);
  } else {
    shown->endAppearanceTransition();
  }
}

void IndexVC::setUpColumnScrollView() {
  // viewWillAppear calls this at each appearance; the existing view marks the work as done, so
  // columns and their state survive.
  if (myColumnScrollView) return;
  titleArray = {"关注", "全球", "最新"};
  const uikit::UIViewPtr& root = view();
  const double screenWidth = uikit::UIScreen::mainScreen().bounds().size.width;
  myColumnScrollView = std::make_shared<MultiColumnScrollView>(
      uikit::CGRect{{0, kStatusBarHeight}, {screenWidth, TarenSize::height(*root) - kStatusBarHeight}});
  myColumnScrollView->setDelegate(std::dynamic_pointer_cast<IndexVC>(shared_from_this()));
  myColumnScrollView->tabBarBtnWidth = kTitleButtonWidth;
  myColumnScrollView->tabBarBtnFontSize = kTitleFontSize;
  myColumnScrollView->tabBarBtnHeight = kTitleButtonHeight;
  myColumnScrollView->tabBarBackgroundColor = grey(36);
  myColumnScrollView->tabBarBtnFontNormalColor = grey(177);
  myColumnScrollView->tabBarBtnFontHoverColor = uikit::UIColor::whiteColor();
  myColumnScrollView->bottomLineViewColor = uikit::UIColor::clearColor();
  myColumnScrollView->type = kLayoutType;
  myColumnScrollView->isCanRepeatClick = true;
  // The controllers and titles must be in place before the draw on the next line, because the
  // column view gets both through this class's delegate methods.
  creatArrayViews();
  myColumnScrollView->drawNowWithTotalPageNums(static_cast<int>(titleArray.size()), kStartColumn);
  myColumnScrollView->containerScrollView->setBackgroundColor(uikit::UIColor::clearColor());

  root->addSubview(myColumnScrollView);
  // The buttons join after the column view, so they lie above it and stay reachable where they
  // overlap.
  root->addSubview(searchBtn);
  TarenSize::setTop(*searchBtn, kStatusBarHeight);
  root->addSubview(msgBtnBgView);
  TarenSize::setTop(*msgBtnBgView, kStatusBarHeight);
  TarenSize::setRight(*msgBtnBgView, TarenSize::width(*root));
  if (const auto dot = haveMsgRedView.lock()) {
    // Half the width makes the square a circle: 8 / 2 = 4.
    dot->layer()->setCornerRadius(TarenSize::width(*dot) / 2);
    dot->setHidden(true);
  }
}

void IndexVC::creatArrayViews() {
  // Same order as titleArray, since one index picks both the title and the controller;
  // reloadColumn also relies on the focus screen being at kFocusColumn.
  arrayViews = {travel::destination::instantiateDestination(travel::destination::kMyFocusVC),
                travel::destination::instantiateDestination(travel::destination::kHotListVC),
                travel::destination::instantiateDestination(travel::destination::kNewListVC)};
}

void IndexVC::handleWhenHomeBottomTabBarRepeatClick() {
  if (myColumnScrollView) reloadColumn(myColumnScrollView->getCurrentIndex());
}

// The focus column is reloaded through an interface of its own, the others through
// LiveListColumnScreen. A null controller or one of another type fails the cast, and nothing is
// reloaded.
void IndexVC::reloadColumn(long index) {
  uikit::UIViewController* shown = column(index);
  if (index == kFocusColumn) {
    if (auto* focus = dynamic_cast<MyFocusColumnScreen*>(shown)) focus->getDataAndIsNeedPlayWaitView(true);
  } else if (auto* list = dynamic_cast<LiveListColumnScreen*>(shown)) {
    list->getDataAndIsNeedWaitView(true);
  }
}

void IndexVC::goToSearch() {
  if (const auto nav = AppDelegate::currentRootNav())
    nav->pushViewController(PlaceholderScreen::instantiate(travel::destination::kSearchVC), true);
}

void IndexVC::goToMsg() {
  // Messages need a login, unlike the search above; a false answer leaves the person on this
  // screen.
  if (!UserManager::sharedInstance()->handleWhenIsNotLoginIn()) return;
  if (const auto nav = AppDelegate::currentRootNav())
    nav->pushViewController(travel::destination::instantiateDestination(travel::destination::kSysMsgVC), true);
}

std::string IndexVC::multiColumnScrollViewStringForTabBtnAtIndex(MultiColumnScrollView&, int index) {
  if (index < 0 || index >= static_cast<int>(titleArray.size())) return {};
  return titleArray[static_cast<std::size_t>(index)];
}

uikit::UIViewPtr IndexVC::multiColumnScrollViewViewForTabBtnAtIndex(MultiColumnScrollView&, int index) {
  uikit::UIViewController* shown = column(index);
  return shown ? shown->view() : nullptr;
}

void IndexVC::multiColumnScrollViewAndTabBtnRepeatClickWithIndex(MultiColumnScrollView&, long index) {
  reloadColumn(index);
}

void IndexVC::multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(MultiColumnScrollView&,
                                                                              unsigned long index, bool isInit) {
  const long settled = static_cast<long>(index);
  // Only an appeared tab has a column on screen to hand over.
  if (settled != shownColumn_ && isAppeared()) {
    // The old column gets both halves of its disappearance before shownColumn_ changes, because
    // forwardColumnAppearance reads that field. Moving from column 1 to 2, the first two calls
    // reach 1 and the last two reach 2.
    forwardColumnAppearance(false, true, false);
    forwardColumnAppearance(false, false, false);
    shownColumn_ = settled;
    forwardColumnAppearance(true, true, false);
    forwardColumnAppearance(true, false, false);
  }
  // When the tab is not on screen only the index is kept, and the next viewWillAppear passes the
  // appearance to that column.
  shownColumn_ = settled;
  // The first placement does not reload; each later settling does.
  if (!isInit) handleWhenHomeBottomTabBarRepeatClick();
}
