#pragma once
// The flags of the countries a person has broadcast from: a small round
// flag on the user card (CountryFlagsCVCell) and a large round flag with
// the country's name on the visited-countries grid (CountryBigFlagsCVCell).
//
// Thread safety: main thread only.

#include <memory>

#include "Src/core/data/CountryObj.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class CountryFlagsCVCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "CountryFlagsCVCellIdentifier";
  static constexpr double kSide = 34;

  explicit CountryFlagsCVCell(const uikit::CGRect& frame = {});
  void configureWithCountry(const std::shared_ptr<CountryObj>& country);
  void layoutSubviews() override;

  std::shared_ptr<uikit::UIImageView> flagImageView;
};

class CountryBigFlagsCVCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "CountryBigFlagsCVCellIdentifier";
  static constexpr double kWidth = 90;
  static constexpr double kHeight = 110;
  static constexpr double kFlagSide = 70;

  explicit CountryBigFlagsCVCell(const uikit::CGRect& frame = {});
  void configureWithCountry(const std::shared_ptr<CountryObj>& country);
  void layoutSubviews() override;

  std::shared_ptr<uikit::UIImageView> myImageView;
  std::shared_ptr<uikit::UILabel> myLabel;
};
