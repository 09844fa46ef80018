/*
 * Supplies list screens with views and with handling for rows of live cards. The view helpers
 * build from the main screen's width, while ListRootView follows its own bounds at layout. The
 * card helpers treat a grid item's number as an index into the caller's rows and check it against
 * the size, so a grid briefly out of step with its rows does no harm. dropEndedLives changes those
 * same rows in place and leaves updating the grid to its callback.
 */
#include "Src/live/lists/ListScreenSupport.h"

#include <algorithm>

#include "Src/core/AuthorizeURL.h"
#include "Src/core/goToVC.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace travel::lists {
namespace {

constexpr double kBackButtonWidth = 60;
constexpr double kTitleFontSize = 17;

}  // namespace

std::shared_ptr<CommonEmptyView> addEmptyView(uikit::UIView& screenView) {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  auto emptyView = std::make_shared<CommonEmptyView>(
      uikit::CGRectMake(0, 0, screen.size.width, screen.size.height - BaseViewController::kNavTopHeight), kEmptyText);
  emptyView->setHidden(true);
  screenView.insertSubview(emptyView, 0);
  return emptyView;
}

void ListRootView::layoutSubviews() {
  // The list is held weakly, so a layout after it has gone does nothing.
  if (const auto shown = list.lock()) shown->setFrame(bounds());
}

TopBarContent makeTopBarContent(const std::string& title, std::function<void()> goBack) {
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  const double height = BaseViewController::kNavTopHeight - BaseViewController::kNavTopContentTop;
  TopBarContent bar;
  bar.view = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, height));
  // The label spans the whole bar, not just the space beside the button, which keeps the title
  // centred on the screen.
  bar.titleLabel = std::make_shared<uikit::UILabel>(bar.view->bounds());
  bar.titleLabel->setText(title);
  bar.titleLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  bar.titleLabel->setTextColor(uikit::UIColor::whiteColor());
  bar.titleLabel->setFont(uikit::UIFont::systemFontOfSize(kTitleFontSize));
  bar.view->addSubview(bar.titleLabel);
  bar.backBtn = std::make_shared<uikit::UIButton>(uikit::CGRectMake(0, 0, kBackButtonWidth, height));
  bar.backBtn->setTitle("返回", uikit::UIControlStateNormal);
  bar.backBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  // An empty goBack is allowed and leaves the button without effect.
  bar.backBtn->addTarget(bar.backBtn.get(), [goBack = std::move(goBack)](uikit::UIControl&) {
    if (goBack) goBack();
  }, uikit::UIControlEventTouchUpInside);
  bar.view->addSubview(bar.backBtn);
  return bar;
}

uikit::UICollectionViewCellPtr liveCardCell(uikit::UICollectionView& grid, const uikit::NSIndexPath& path,
                                            const LiveRows& rows) {
  auto cell = grid.dequeueReusableCellWithReuseIdentifier(LiveEntranceCardCell::kIdentifier, path);
  if (auto card = std::dynamic_pointer_cast<LiveEntranceCardCell>(cell)) {
    const auto row = static_cast<std::size_t>(path.item());
    // A null live is passed on purpose for a row past the end: it clears what a reused card showed
    // before.
    card->configureWithPlayVideoObj(row < rows.size() ? rows[row] : nullptr);
  }
  return cell;
}

void openLiveOfRow(const uikit::NSIndexPath& path, const LiveRows& rows) {
  // A negative item turns into a very large unsigned number, so the single check below rejects it
  // too.
  const auto row = static_cast<std::size_t>(path.item());
  if (row >= rows.size()) return;
  goToVC::sharedInstance()->goToWatchLiveWithLiverUid(rows[row]->liverUid, rows[row]);
}

// The observer keeps a reference to rows, not a copy, so rows must live as long as the screen, as
// a member of it does. Its entries must not be null, since each is dereferenced when an end is
// announced.
void dropEndedLives(BaseViewController& screen, LiveRows& rows, std::function<void()> dropped) {
  // Delivery stops once the screen, which holds `rows`, is gone.
  foundation::NotificationCenter::defaultCenter().addObserver(
      screen.shared_from_this(), LiveObj::kEndedNotification,
      [&rows, dropped = std::move(dropped)](const foundation::Notification& note) {
        const std::string host = note.object.stringValue();
        const auto ended =
            std::remove_if(rows.begin(), rows.end(), [&](const auto& live) { return live->liverUid == host; });
        // Without a match the callback is not run, which spares the screen a needless update.
        if (ended == rows.end()) return;
        // remove_if only moves the kept cards forward; for hosts A, B, A and an end for B, both A
        // cards stay in order and this cuts off the one leftover slot.
        rows.erase(ended, rows.end());
        dropped();
      });
}

}  // namespace travel::lists
