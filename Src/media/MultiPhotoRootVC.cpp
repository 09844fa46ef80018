/*
 * Shows the albums held by the picker's manager as a table and passes the user's choice back to
 * it. The screen keeps no album data: the row count, the cells and the taps all read the manager's
 * assetArray at the time of the call, so reloadAlbums is enough to show a changed list. The
 * manager is held weakly because it owns this screen, and each use locks it first and copes with
 * its absence.
 */
#include "Src/media/MultiPhotoRootVC.h"

#include <cstdio>

#include "Src/media/MultiPhotoVCManager.h"
#include "Src/media/PickerScreenLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

constexpr double kCoverInset = 3;
constexpr double kNameLeft = 56;

// Builds an empty row; the cell method later finds the two views by their tags and fills them. The
// cover is 50 - 2 * 3 = 44 points square and ends at 8 + 44 = 52, which leaves 4 points before the
// name at 56.
uikit::UITableViewCellPtr makeAlbumCell(const std::string& identifier) {
  auto cell = std::make_shared<uikit::UITableViewCell>(uikit::UITableViewCellStyle::Default, identifier);
  const double side = MultiPhotoRootVC::kRowHeight - 2 * kCoverInset;
  auto cover = std::make_shared<uikit::UIImageView>(uikit::CGRectMake(8, kCoverInset, side, side));
  cover->setTag(MultiPhotoRootVC::kCoverTag);
  cover->setClipsToBounds(true);
  auto name = std::make_shared<uikit::UILabel>(uikit::CGRectMake(kNameLeft, 0, 250, MultiPhotoRootVC::kRowHeight));
  name->setTag(MultiPhotoRootVC::kNameTag);
  name->setFont(uikit::UIFont::systemFontOfSize(16));
  cell->contentView()->addSubview(cover);
  cell->contentView()->addSubview(name);
  return cell;
}

}  // namespace

void MultiPhotoRootVC::viewDidLoad() {
  const uikit::CGRect bounds = view()->bounds();
  view()->setBackgroundColor(uikit::UIColor::whiteColor());
  std::shared_ptr<uikit::UILabel> title;
  navTopContentView = travel::PickerScreenLayout::makeTopBar(bounds.size.width, title);
  title->setText(kTitle);
  cancelBtn = travel::PickerScreenLayout::makeTextButton(
      kCancelTitle,
      uikit::CGRectMake(bounds.size.width - travel::PickerScreenLayout::kBarButtonWidth,
                        travel::PickerScreenLayout::kStatusBarHeight, travel::PickerScreenLayout::kBarButtonWidth,
                        travel::PickerScreenLayout::kTopBarHeight - travel::PickerScreenLayout::kStatusBarHeight));
  cancelBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { goBack(); }), uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(cancelBtn);

  myTableView = std::make_shared<uikit::UITableView>(
      uikit::CGRectMake(0, travel::PickerScreenLayout::kTopBarHeight, bounds.size.width,
                        bounds.size.height - travel::PickerScreenLayout::kTopBarHeight));
  myTableView->registerClass(makeAlbumCell, kCellIdentifier);
  // shared_from_this yields a base pointer, hence the cast. It also means that a shared_ptr must
  // already own this screen when its view loads.
  auto self = std::dynamic_pointer_cast<MultiPhotoRootVC>(shared_from_this());
  myTableView->setDataSource(self);
  myTableView->setDelegate(self);
  // No separator lines below the last album.
  myTableView->setTableFooterView(std::make_shared<uikit::UIView>());
  view()->addSubview(myTableView);
  view()->addSubview(navTopContentView);
}

// Reloads on each appearance, so albums that changed while a grid covered the list show their
// current cover and count.
void MultiPhotoRootVC::viewWillAppear(bool) { reloadAlbums(); }

void MultiPhotoRootVC::reloadAlbums() {
  if (myTableView) myTableView->reloadData();
}

void MultiPhotoRootVC::goBack() {
  if (auto manager = multiPhotoVCManager.lock()) manager->doDissmissMultiPhotoChooseNav();
}

long MultiPhotoRootVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  auto manager = multiPhotoVCManager.lock();
  // Without a manager or its library the table is simply empty, as it is before startShow has
  // begun a load.
  if (!manager || !manager->assetsLibraryManager) return 0;
  return static_cast<long>(manager->assetsLibraryManager->assetArray().size());
}

uikit::UITableViewCellPtr MultiPhotoRootVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                         const uikit::NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  auto manager = multiPhotoVCManager.lock();
  if (!manager || !manager->assetsLibraryManager) return cell;
  const auto& albums = manager->assetsLibraryManager->assetArray();
  // The row is checked against the current array, which may differ from the one the table last
  // counted. A row outside it gets the cell as dequeued.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= albums.size()) return cell;
  const AssetsAlbumObj& album = *albums[static_cast<std::size_t>(indexPath.row)];
  // An album "Travel" with 12 photos reads "Travel (12)". snprintf keeps the text within the
  // buffer, so an overlong name is cut.
  char text[512];
  std::snprintf(text, sizeof text, "%s (%lu)", album.albumName.c_str(), static_cast<unsigned long>(album.assetNums));
  if (auto name = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(kNameTag))) name->setText(text);
  if (auto cover = std::dynamic_pointer_cast<uikit::UIImageView>(cell->viewWithTag(kCoverTag))) {
    // Set even when the album has no cover; otherwise a reused cell would keep the picture of its
    // former album.
    cover->setImage(album.coverImage);
  }
  return cell;
}

void MultiPhotoRootVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath& indexPath) {
  auto manager = multiPhotoVCManager.lock();
  if (!manager || !manager->assetsLibraryManager) return;
  const auto& albums = manager->assetsLibraryManager->assetArray();
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= albums.size()) return;
  // The grid keeps only a weak reference to the album, so the manager's library remains its owner.
  // Passing true animates the push.
  manager->showChooseVCWithAssetsAlbumObj(albums[static_cast<std::size_t>(indexPath.row)], true);
}
