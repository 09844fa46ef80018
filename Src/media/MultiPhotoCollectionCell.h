#pragma once
// MultiPhotoCollectionCell: one photo of the picker's grid with its
// selection badge (the position in the selection, from 1) over a dimming
// overlay, or a photo or the camera tile with an optional delete control.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "Src/media/MultiPhotoObj.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class MultiPhotoCollectionCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "Identifier";
  static constexpr const char* kBadgeDefault = "album_button_choice_default.png";
  static constexpr const char* kBadgeChosen = "album_button_choice_pressed_num.png";
  static constexpr double kChosenOverlayAlpha = 0.5;
  static constexpr double kBadgeSide = 22;
  static constexpr double kBadgeMargin = 4;

  explicit MultiPhotoCollectionCell(const uikit::CGRect& frame = {});

  void configureTheCellWithObj(const MultiPhotoObjPtr& obj, std::int32_t seletedIndex);
  void configureTheSelectedWithIndex(std::int32_t index);
  void configureTheCellWithObj(const MultiPhotoObjPtr& obj, std::function<void(bool)> block);
  void delBtnClick();
  void layoutSubviews() override;

  std::shared_ptr<uikit::UIImageView> myImageView;
  uikit::UIViewPtr selectedView;
  std::shared_ptr<uikit::UIImageView> selectedImageView;
  std::shared_ptr<uikit::UILabel> indexLabel;
  std::weak_ptr<uikit::UIButton> addDailyClickDelView;
  MultiPhotoObjPtr myObj;
  std::function<void(bool)> successClickDelBlock;
  // The badge picture's name as last set (the pictures are design assets).
  std::string badgeImageName;

 private:
  std::shared_ptr<uikit::UIButton> deleteButton_;
};
