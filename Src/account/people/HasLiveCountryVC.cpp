/*
 * Shows a ready-made list of countries as a scrolling grid, or a notice when the list is empty.
 * The list must be set before the view loads, because viewDidLoad builds the grid and chooses
 * between grid and notice from it. After that the collection view pulls its cells from dataArray
 * through the two data source methods.
 */
#include "Src/account/people/HasLiveCountryVC.h"

#include "Src/account/people/CountryFlagsCVCell.h"
#include "Src/account/people/PeopleCommon.h"
#include "platform/uikit/UIScreen.h"

using uikit::CGRectMake;

namespace {

constexpr double kGridInset = 15;
constexpr double kGridLineSpacing = 15;

}  // namespace

void HasLiveCountryVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initCollectionView();
  travel::people::TopBar top = travel::people::addTopBar(*this, whileAlive([this] { goBack(); }));
  top.titleLabel->setText(kTitle);
  navTopContentView = top.content;
}

void HasLiveCountryVC::viewWillAppear(bool) { view()->layoutIfNeeded(); }

void HasLiveCountryVC::goBack() { travel::people::leaveScreen(*this); }

void HasLiveCountryVC::initCollectionView() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  myFlowLayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  myFlowLayout->setItemSize({CountryBigFlagsCVCell::kWidth, CountryBigFlagsCVCell::kHeight});
  myFlowLayout->setMinimumLineSpacing(kGridLineSpacing);
  myFlowLayout->setSectionInset({kGridInset, kGridInset, kGridInset, kGridInset});
  // The grid starts under the top bar and gives up the bar's height, so its last line ends at the
  // bottom of the screen.
  myCollectionView = std::make_shared<uikit::UICollectionView>(
      CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight),
      myFlowLayout);
  myCollectionView->setBackgroundColor(uikit::UIColor::clearColor());
  myCollectionView->registerClass([](const std::string&) { return std::make_shared<CountryBigFlagsCVCell>(); },
                                  CountryBigFlagsCVCell::kIdentifier);
  // The cast goes through HasLiveCountryVC because the data source is a second base class, which
  // the pointer from shared_from_this does not know about. The screen must already be owned by a
  // shared_ptr here.
  myCollectionView->setDataSource(
      std::static_pointer_cast<uikit::UICollectionViewDataSource>(
          std::static_pointer_cast<HasLiveCountryVC>(shared_from_this())));
  view()->addSubview(myCollectionView);

  emptyView = std::make_shared<CommonEmptyView>(
      CGRectMake(0, 0, screen.size.width, screen.size.height - kNavTopHeight), kEmptyText);
  // Index 0 puts the notice behind the other views.
  view()->insertSubview(emptyView, 0);
  // A list set after this point changes neither flag and does not reload the grid.
  const bool empty = dataArray.empty();
  myCollectionView->setHidden(empty);
  emptyView->setHidden(!empty);
}

long HasLiveCountryVC::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UICollectionViewCellPtr HasLiveCountryVC::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& view, const uikit::NSIndexPath& path) {
  auto cell = view.dequeueReusableCellWithReuseIdentifier(CountryBigFlagsCVCell::kIdentifier, path);
  if (auto flag = std::dynamic_pointer_cast<CountryBigFlagsCVCell>(cell)) {
    // The index must lie inside dataArray, since at() throws otherwise; the item count comes from
    // the same list, so the two agree while the list stays unchanged.
    flag->configureWithCountry(dataArray.at(static_cast<std::size_t>(path.item())));
  }
  return cell;
}
