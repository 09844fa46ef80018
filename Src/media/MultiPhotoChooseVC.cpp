/*
 * Shows one album's photos as a grid behind a camera tile, with a top bar for going back or
 * cancelling and a bottom bar for preview, original size and submit. The selection and the
 * original-size flag live in the shared manager, held weakly, so the methods lock it first and do
 * little or nothing once it has gone. A tap on a photo toggles it in the manager, then reloadGrid
 * redraws the cells and passes through updateButtons to updateOriginView. The grid's count, cells
 * and taps all read gridItems, which keeps their row numbers in agreement.
 */
#include "Src/media/MultiPhotoChooseVC.h"

#include <cstdio>

#include "Src/media/MultiPhotoCollectionCell.h"
#include "Src/media/MultiPhotoVCManager.h"
#include "Src/media/PickerScreenLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kOriginViewWidth = 150;
constexpr double kOriginButtonWidth = 50;
constexpr double kSpinnerSide = 20;

}  // namespace

// Takes physical pixels, not points, and needs an exact portrait match. A 375 x 667 point screen
// at scale 2 gives 750 x 1334 and so 83; the same screen turned sideways gives 0, which
// viewDidLoad replaces with kLayoutItemSide.
double MultiPhotoChooseVC::itemSideForScreenPixels(double width, double height) {
  struct ScreenSide {
    double width, height, side;
  };
  static constexpr ScreenSide kSides[] = {{1242, 2208, 90}, {640, 960, 93}, {640, 1136, 93}, {750, 1334, 83}};
  for (const ScreenSide& s : kSides) {
    if (s.width == width && s.height == height) return s.side;
  }
  return 0;
}

// The order fixes what a row means: camera tile, then photos taken here, then the album. With two
// taken photos and three in the album there are six items, and row 3 is the first album photo.
// Without the manager the list is empty; without the album the first two groups remain.
std::vector<MultiPhotoObjPtr> MultiPhotoChooseVC::gridItems() const {
  std::vector<MultiPhotoObjPtr> items;
  auto manager = multiPhotoVCManager.lock();
  if (!manager) return items;
  items.push_back(manager->cameraObj);
  items.insert(items.end(), manager->cameraTakeArray.begin(), manager->cameraTakeArray.end());
  if (auto album = myAssetAlbumObj.lock()) {
    items.insert(items.end(), album->multiPhotoObjsArray.begin(), album->multiPhotoObjsArray.end());
  }
  return items;
}

void MultiPhotoChooseVC::viewDidLoad() {
  using namespace travel::PickerScreenLayout;
  const uikit::CGRect bounds = view()->bounds();
  const double width = bounds.size.width;
  view()->setBackgroundColor(uikit::UIColor::whiteColor());
  auto manager = multiPhotoVCManager.lock();

  navTopContentView = makeTopBar(width, titleLabel);
  if (auto album = myAssetAlbumObj.lock()) titleLabel->setText(album->albumName);
  // The bar buttons start below the status bar, so its height comes off theirs.
  const double barButtonHeight = kTopBarHeight - kStatusBarHeight;
  goBackBtn = makeTextButton(kBackTitle, uikit::CGRectMake(0, kStatusBarHeight, kBarButtonWidth, barButtonHeight));
  goBackBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goBack(); }), uikit::UIControlEventTouchUpInside);
  cancelBtnRightSpace = 0;
  // With no album list to return to, the back button is hidden and cancel moves to the left. Its x
  // below is width - cancelBtnRightSpace - kBarButtonWidth, so width cancels out and leaves
  // kCancelRightSpaceWithoutAlbums - kBarButtonWidth on any screen.
  if (manager && !manager->isNeedInDiffentAlbum) {
    goBackBtn->setHidden(true);
    cancelBtnRightSpace = width - kCancelRightSpaceWithoutAlbums;
  }
  cancelBtn = makeTextButton(kCancelTitle, uikit::CGRectMake(width - cancelBtnRightSpace - kBarButtonWidth,
                                                             kStatusBarHeight, kBarButtonWidth, barButtonHeight));
  cancelBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { doDisappear(); }),
                       uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(goBackBtn);
  navTopContentView->addSubview(cancelBtn);

  myCollectionFlowLayout = std::make_shared<uikit::UICollectionViewFlowLayout>();
  const auto& screen = uikit::UIScreen::mainScreen();
  const double side = itemSideForScreenPixels(screen.bounds().size.width * screen.scale(),
                                              screen.bounds().size.height * screen.scale());
  myCollectionFlowLayout->setItemSize({side > 0 ? side : kLayoutItemSide, side > 0 ? side : kLayoutItemSide});
  myCollectionFlowLayout->setMinimumInteritemSpacing(kItemSpacing);
  myCollectionFlowLayout->setMinimumLineSpacing(kItemSpacing);
  myCollectView = std::make_shared<uikit::UICollectionView>(
      uikit::CGRectMake(0, kTopBarHeight, width, bounds.size.height - kTopBarHeight - kBottomBarHeight),
      myCollectionFlowLayout);
  myCollectView->setBackgroundColor(uikit::UIColor::whiteColor());
  // Must be registered under the same identifier that collectionViewCellForItemAtIndexPath
  // dequeues with.
  myCollectView->registerClass(
      [](const std::string&) { return std::make_shared<MultiPhotoCollectionCell>(); },
      MultiPhotoCollectionCell::kIdentifier);
  // shared_from_this needs a controller already owned by a shared_ptr, so the view must not be
  // loaded from the constructor.
  auto self = std::dynamic_pointer_cast<MultiPhotoChooseVC>(shared_from_this());
  myCollectView->setDataSource(self);
  myCollectView->setDelegate(self);

  auto bottomBar = std::make_shared<uikit::UIView>(
      uikit::CGRectMake(0, bounds.size.height - kBottomBarHeight, width, kBottomBarHeight));
  bottomBar->setBackgroundColor(uikit::UIColor::colorWithWhite(0.97, 1));
  auto line = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, lineHeightConstant));
  line->setBackgroundColor(uikit::UIColor::colorWithWhite(0.75, 1));
  bottomBar->addSubview(line);
  showBigBtn = makeTextButton(kPreviewTitle, uikit::CGRectMake(0, 0, kBarButtonWidth, kBottomBarHeight));
  showBigBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { showBig(); }), uikit::UIControlEventTouchUpInside);
  submitBtn = makeTextButton(kSubmitTitle, uikit::CGRectMake(width - 80, 0, 80, kBottomBarHeight));
  submitBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { submit(); }), uikit::UIControlEventTouchUpInside);
  originView = std::make_shared<uikit::UIView>(uikit::CGRectMake(kBarButtonWidth, 0, kOriginViewWidth, kBottomBarHeight));
  originBtn = makeTextButton(kOriginTitle, uikit::CGRectMake(0, 0, kOriginButtonWidth, kBottomBarHeight));
  originBtn->setTitleColor(uikit::UIColor::colorWithRed(0.1, 0.6, 0.3, 1), uikit::UIControlStateSelected);
  originBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { doChangeNeedOrigin(); }),
                       uikit::UIControlEventTouchUpInside);
  originSize = std::make_shared<uikit::UILabel>(
      uikit::CGRectMake(kOriginButtonWidth, 0, kOriginViewWidth - kOriginButtonWidth, kBottomBarHeight));
  originSize->setFont(uikit::UIFont::systemFontOfSize(13));
  originLoadingView = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::Gray);
  // Shares the space to the right of the button with originSize, starting at x = 54 inside
  // originView. updateOriginView hides the label while the spinner runs.
  originLoadingView->setFrame(uikit::CGRectMake(kOriginButtonWidth + 4, (kBottomBarHeight - kSpinnerSide) / 2,
                                                kSpinnerSide, kSpinnerSide));
  originView->addSubview(originBtn);
  originView->addSubview(originSize);
  originView->addSubview(originLoadingView);
  bottomBar->addSubview(showBigBtn);
  bottomBar->addSubview(originView);
  bottomBar->addSubview(submitBtn);
  // Both stay disabled until updateButtons finds a selection.
  showBigBtn->setEnabled(false);
  submitBtn->setEnabled(false);

  // Later subviews lie in front, so the bars are added after the grid.
  view()->addSubview(myCollectView);
  view()->addSubview(bottomBar);
  view()->addSubview(navTopContentView);
}

// The selection belongs to the manager and may have changed while another screen was in front, so
// the grid is read afresh on each appearance.
void MultiPhotoChooseVC::viewWillAppear(bool) { reloadGrid(); }

void MultiPhotoChooseVC::reloadGrid() {
  if (myCollectView) myCollectView->reloadData();
  updateButtons();
}

// submitBtn is created after showBigBtn in viewDidLoad, so testing it covers both and makes an
// early call harmless.
void MultiPhotoChooseVC::updateButtons() {
  auto manager = multiPhotoVCManager.lock();
  if (!manager || !submitBtn) return;
  const auto count = static_cast<int>(manager->hasSelectedArray.size());
  showBigBtn->setEnabled(count > 0);
  submitBtn->setEnabled(count > 0);
  if (count > 0) {
    char title[64];
    std::snprintf(title, sizeof title, kSubmitCountTitle, count);
    // Each title is set for the state the button has just entered: the count for the enabled
    // state, the plain title for the disabled one. A count left in the normal title is not seen at
    // zero and is rewritten before the button is enabled again.
    submitBtn->setTitle(title, uikit::UIControlStateNormal);
  } else {
    submitBtn->setTitle(kSubmitTitle, uikit::UIControlStateDisabled);
  }
  updateOriginView();
}

// With the flag off, the area returns to a bare unselected button, or is hidden altogether for
// type 3. With it on, the spinner runs until the manager's library reports the size text, and only
// then is the button shown as selected.
void MultiPhotoChooseVC::updateOriginView() {
  auto manager = multiPhotoVCManager.lock();
  if (!manager || !originView) return;
  if (!manager->isNeedOriginImage) {
    originBtn->setSelected(false);
    originSize->setHidden(true);
    originLoadingView->stopAnimating();
    originLoadingView->setHidden(true);
    originView->setHidden(manager->type == 3);
    return;
  }
  originLoadingView->setHidden(false);
  originLoadingView->startAnimating();
  originSize->setHidden(true);
  manager->assetsLibraryManager->getOriginSizeWithWithMultiObjArray(
      manager->convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(false),
      whileAlive([this](const std::string& sizeText) {
        // Locked again because the manager may have gone by the time the size arrives.
        auto photos = multiPhotoVCManager.lock();
        if (!photos) return;
        originBtn->setSelected(true);
        originLoadingView->stopAnimating();
        originLoadingView->setHidden(true);
        // The selection is read at this moment, not when the request was made; if it is empty the
        // button is still selected but no size is shown.
        const bool any = !photos->hasSelectedArray.empty();
        originSize->setHidden(!any);
        if (any) originSize->setText("(" + sizeText + ")");
      }));
}

void MultiPhotoChooseVC::doChangeNeedOrigin() {
  auto manager = multiPhotoVCManager.lock();
  if (!manager) return;
  manager->isNeedOriginImage = !manager->isNeedOriginImage;
  updateOriginView();
}

void MultiPhotoChooseVC::showBig() {
  auto manager = multiPhotoVCManager.lock();
  if (!manager) return;
  // Blocks further taps, such as a second one on preview, until the manager calls back. That
  // callback is the only place here that restores interaction, so it has to run.
  view()->setUserInteractionEnabled(false);
  manager->showBigWithMultiPhotoObjsArray(MultiPhotoVCManager::PreviewList::Selection, 0, manager->multiPhotoChooseNav,
                                          whileAlive([this] {
                                            view()->setUserInteractionEnabled(true);
                                            reloadGrid();
                                          }));
}

void MultiPhotoChooseVC::submit() {
  if (auto manager = multiPhotoVCManager.lock()) manager->photoHasChooseComplete();
}

void MultiPhotoChooseVC::goBack() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void MultiPhotoChooseVC::doDisappear() {
  if (auto manager = multiPhotoVCManager.lock()) manager->doDissmissMultiPhotoChooseNav();
}

long MultiPhotoChooseVC::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  return static_cast<long>(gridItems().size());
}

// A row outside the current items, or a missing manager, returns the dequeued cell unconfigured
// instead of indexing past the list. With six items, row 6 is refused.
uikit::UICollectionViewCellPtr MultiPhotoChooseVC::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& collection, const uikit::NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<MultiPhotoCollectionCell>(
      collection.dequeueReusableCellWithReuseIdentifier(MultiPhotoCollectionCell::kIdentifier, indexPath));
  auto manager = multiPhotoVCManager.lock();
  const auto items = gridItems();
  if (!cell || !manager || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= items.size()) return cell;
  const MultiPhotoObjPtr& item = items[static_cast<std::size_t>(indexPath.row)];
  // The camera tile is recognised by pointer identity, so gridItems must hand out the manager's
  // own cameraObj. It has no place in the selection and gets an empty callback instead of an
  // index.
  if (item == manager->cameraObj) {
    cell->configureTheCellWithObj(item, std::function<void(bool)>());
  } else {
    cell->configureTheCellWithObj(item, manager->findIndexWithAssetURL(MultiPhotoVCManager::identityOf(*item)));
  }
  return cell;
}

void MultiPhotoChooseVC::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&,
                                                               const uikit::NSIndexPath& indexPath) {
  auto manager = multiPhotoVCManager.lock();
  const auto items = gridItems();
  if (!manager || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= items.size()) return;
  const MultiPhotoObjPtr& item = items[static_cast<std::size_t>(indexPath.row)];
  if (item == manager->cameraObj) {
    // A full selection is refused before the camera opens, not after a photo has been taken.
    if (manager->selectionIsFull()) {
      manager->showMaximumToast(view());
    } else {
      manager->showInsideCamera();
    }
    return;
  }
  // A true result reloads the whole grid, since each cell is configured with an index looked up in
  // the manager, and also refreshes the bottom bar's count and size.
  if (manager->toggleSelection(item, view())) reloadGrid();
}
