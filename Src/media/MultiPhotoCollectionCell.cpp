/*
 * Lays five views over each other and shows them in one of two modes, picked by which
 * configureTheCellWithObj overload is called. The overload with an index shows the selection badge
 * and hides the delete button; the one with a block does the reverse. Cells are reused, so both
 * overloads also set the visibility of the other mode's views. The delete button only reports
 * through the stored block; taking the photo out of a list is left to whoever supplied it.
 */
#include "Src/media/MultiPhotoCollectionCell.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

// The badge picture: the asset when the bundle has it, else a drawn disc.
uikit::UIImagePtr badgeImage(const std::string& name, bool chosen) {
  if (auto image = uikit::UIImage::imageNamed(name)) return image;
  return chosen ? uikit::UIImage::imageWithColor(40, 170, 90, 255, {MultiPhotoCollectionCell::kBadgeSide,
                                                                    MultiPhotoCollectionCell::kBadgeSide})
                : uikit::UIImage::imageWithColor(255, 255, 255, 140, {MultiPhotoCollectionCell::kBadgeSide,
                                                                      MultiPhotoCollectionCell::kBadgeSide});
}

}  // namespace

MultiPhotoCollectionCell::MultiPhotoCollectionCell(const uikit::CGRect& frame)
    : uikit::UICollectionViewCell(frame),
      myImageView(std::make_shared<uikit::UIImageView>()),
      selectedView(std::make_shared<uikit::UIView>()),
      selectedImageView(std::make_shared<uikit::UIImageView>()),
      indexLabel(std::make_shared<uikit::UILabel>()),
      deleteButton_(std::make_shared<uikit::UIButton>()) {
  // Later subviews are drawn over earlier ones, so the overlay darkens the picture but leaves the
  // badge and its number bright.
  contentView()->addSubview(myImageView);
  contentView()->addSubview(selectedView);
  contentView()->addSubview(selectedImageView);
  contentView()->addSubview(indexLabel);
  contentView()->addSubview(deleteButton_);
  myImageView->setClipsToBounds(true);
  indexLabel->setFont(uikit::UIFont::boldSystemFontOfSize(12));
  indexLabel->setTextColor(uikit::UIColor::whiteColor());
  indexLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  indexLabel->setHidden(true);
  deleteButton_->setTitle("×", uikit::UIControlStateNormal);
  deleteButton_->setHidden(true);
  deleteButton_->addTarget(this, whileAlive([this](uikit::UIControl&) { delBtnClick(); }),
                           uikit::UIControlEventTouchUpInside);
  // Only a weak alias: deleteButton_ is the member that owns the button.
  addDailyClickDelView = deleteButton_;
}

void MultiPhotoCollectionCell::layoutSubviews() {
  uikit::UICollectionViewCell::layoutSubviews();
  const uikit::CGRect bounds = this->bounds();
  contentView()->setFrame(bounds);
  myImageView->setFrame(bounds);
  selectedView->setFrame(bounds);
  // Top right corner: in a cell 75 points wide the badge starts at 75 - 22 - 4 = 49. The delete
  // button can share the spot because each configure overload hides one of the two.
  const uikit::CGRect badge = uikit::CGRectMake(bounds.size.width - kBadgeSide - kBadgeMargin, kBadgeMargin,
                                                kBadgeSide, kBadgeSide);
  selectedImageView->setFrame(badge);
  indexLabel->setFrame(badge);
  deleteButton_->setFrame(badge);
}

void MultiPhotoCollectionCell::configureTheCellWithObj(const MultiPhotoObjPtr& obj, std::int32_t seletedIndex) {
  myObj = obj;
  myImageView->setImage(obj ? obj->thumbImage : nullptr);
  deleteButton_->setHidden(true);
  selectedImageView->setHidden(false);
  configureTheSelectedWithIndex(seletedIndex);
}

// Takes a position counted from 0, or a negative number for a photo that is not selected, as
// findIndexWithAssetURL returns it. Position 0 is shown as 1. It leaves the picture alone, so it
// can renumber a cell on its own.
void MultiPhotoCollectionCell::configureTheSelectedWithIndex(std::int32_t index) {
  const bool chosen = index >= 0;
  indexLabel->setHidden(!chosen);
  if (chosen) indexLabel->setText(std::to_string(index + 1));
  selectedView->setBackgroundColor(chosen ? uikit::UIColor::colorWithWhite(0, kChosenOverlayAlpha)
                                          : uikit::UIColor::clearColor());
  badgeImageName = chosen ? kBadgeChosen : kBadgeDefault;
  selectedImageView->setImage(badgeImage(badgeImageName, chosen));
}

void MultiPhotoCollectionCell::configureTheCellWithObj(const MultiPhotoObjPtr& obj, std::function<void(bool)> block) {
  myObj = obj;
  myImageView->setImage(obj ? obj->thumbImage : nullptr);
  selectedView->setBackgroundColor(uikit::UIColor::clearColor());
  selectedImageView->setHidden(true);
  indexLabel->setHidden(true);
  badgeImageName.clear();
  successClickDelBlock = std::move(block);
  // The camera tile (index -1) and an empty item get no delete button.
  deleteButton_->setHidden(!obj || obj->index == MultiPhotoObj::kCameraTileIndex);
}

void MultiPhotoCollectionCell::delBtnClick() {
  if (successClickDelBlock) successClickDelBlock(true);
}
