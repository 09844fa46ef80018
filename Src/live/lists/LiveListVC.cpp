/*
 * Runs a paged grid of live cards for the lists that derive from it. Loading the view builds the
 * grid and its pager, then asks for the first page. A first page replaces dataArray and later ones
 * append to it, and both end in reloadGrid, so the data source methods read the same vector that
 * the replies fill. Taps and cells go through helpers shared with the other live grids.
 */
#include "Src/live/lists/LiveListVC.h"

#include "Src/core/ScreenPageSender.h"
#include "Src/core/goToVC.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

std::shared_ptr<LiveListVC> LiveListVC::self() { return std::static_pointer_cast<LiveListVC>(shared_from_this()); }

void LiveListVC::loadView() {
  setView(std::make_shared<travel::lists::ListRootView>(uikit::UIScreen::mainScreen().bounds()));
}

void LiveListVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initCollectionView();
  // The callback redraws because the cells are made from dataArray, so a live removed there must
  // also leave the grid.
  travel::lists::dropEndedLives(*this, dataArray, whileAlive([this] { reloadGrid(); }));
  // Must follow initCollectionView: that creates pages_, and without it this call returns having
  // asked for nothing.
  getDataAndIsNeedWaitView(true);
  view()->layoutIfNeeded();
  pullRefreshView =
      PullRefreshView::initWithParentView(myCollectionView, whileAlive([this] { getDataAndIsNeedWaitView(false); }));
}

void LiveListVC::initCollectionView() {
  myFlowLayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  myCollectionView = std::make_shared<uikit::UICollectionView>(view()->bounds(), myFlowLayout);
  LiveEntranceCardCell::setUpGrid(*myCollectionView, *myFlowLayout, uikit::UIScreen::mainScreen().bounds().size.width);
  // Set once on the layout, as the gap above the cards does not change in these lists.
  myFlowLayout->setSectionInset(LiveEntranceCardCell::sectionInsetBelow(LiveEntranceCardCell::kGap));
  myCollectionView->setAlwaysBounceVertical(true);
  myCollectionView->setDataSource(std::static_pointer_cast<uikit::UICollectionViewDataSource>(self()));
  myCollectionView->setDelegate(std::static_pointer_cast<uikit::UICollectionViewDelegate>(self()));
  view()->addSubview(myCollectionView);
  if (auto* root = dynamic_cast<travel::lists::ListRootView*>(view().get())) root->list = myCollectionView;
  // The first lambda adds "hot" to the request parameters. The last one receives the pages after
  // the first, while first pages are handled by the callbacks given to loadFirstPage.
  pages_ = std::make_unique<PagedList>(
      *this, myCollectionView,
      PagedList::Listing{travel::screenPageSender(*this, "Live", "getList"), kPageLimit,
                         [this](Value& params) { params.setObject(hot_, "hot"); }},
      [this](const Value& reply) { appendPage(reply); });
}

void LiveListVC::getDataAndIsNeedWaitView(bool isNeedWaitView) {
  // Before the view has loaded there is no list yet: loading it asks for
  // the first page.
  if (!pages_) return;
  // Both outcomes end the pull-down, but only an accepted reply touches dataArray, so a failure
  // keeps the old cards. The pull view is tested because viewDidLoad sends the first request
  // before creating it.
  pages_->loadFirstPage(isNeedWaitView, {[this](const Value& reply) {
                                           if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                                           dataArray = LiveObj::convertToLiveObjArrayWithDictArray(reply["list"]);
                                           reloadGrid();
                                           didGetFirstPage(reply);
                                         },
                                         [this] {
                                           if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                                         }});
  didRequestFirstPage();
}

// Uses the pager directly, so call it only after the view has loaded.
void LiveListVC::pullUpLoadMoreWithLastId(const std::string& lastId) { pages_->loadNextPage(lastId); }

// Adds the cards behind those already held, in reply order: 20 cards and a further page of 20 make
// 40.
void LiveListVC::appendPage(const Value& reply) {
  for (auto& live : LiveObj::convertToLiveObjArrayWithDictArray(reply["list"])) dataArray.push_back(std::move(live));
  reloadGrid();
}

// The forced layout pass brings cells and content size up to date before returning, so
// didGetFirstPage runs with the new cards in place.
void LiveListVC::reloadGrid() {
  myCollectionView->reloadData();
  myCollectionView->layoutIfNeeded();
}

long LiveListVC::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UICollectionViewCellPtr LiveListVC::collectionViewCellForItemAtIndexPath(uikit::UICollectionView& grid,
                                                                                const uikit::NSIndexPath& path) {
  return travel::lists::liveCardCell(grid, path, dataArray);
}

void LiveListVC::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath& path) {
  travel::lists::openLiveOfRow(path, dataArray);
}
