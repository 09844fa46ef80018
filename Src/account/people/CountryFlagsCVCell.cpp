/*
 * Provides two country cells, one filled by its flag and one with a flag of fixed size above the
 * country's name. Both take their image view from roundFlag and round it in layoutSubviews, once
 * the frame is known.
 */
#include "Src/account/people/CountryFlagsCVCell.h"

#include "Src/account/people/PeopleCommon.h"

namespace {

constexpr double kNameHeight = 20;
constexpr double kNameFontSize = 13;

std::shared_ptr<uikit::UIImageView> roundFlag() {
  auto flag = std::make_shared<uikit::UIImageView>();
  // Aspect fill lets a picture that is not square run over the edges; clipping cuts that off and
  // makes the rounded corners visible.
  flag->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  flag->setClipsToBounds(true);
  return flag;
}

// The radius comes from the current bounds, so the frame must be set first. A flag of 40 by 40
// gets radius 20, a circle; a view that is not square would not become one.
void makeRound(uikit::UIImageView& flag) { flag.layer()->setCornerRadius(flag.bounds().size.width / 2); }

}  // namespace

CountryFlagsCVCell::CountryFlagsCVCell(const uikit::CGRect& frame)
    : uikit::UICollectionViewCell(frame), flagImageView(roundFlag()) {
  contentView()->addSubview(flagImageView);
}

void CountryFlagsCVCell::configureWithCountry(const std::shared_ptr<CountryObj>& country) {
  travel::people::setPicture(flagImageView, country ? country->pic : std::string());
}

void CountryFlagsCVCell::layoutSubviews() {
  uikit::UICollectionViewCell::layoutSubviews();
  flagImageView->setFrame(contentView()->bounds());
  makeRound(*flagImageView);
}

CountryBigFlagsCVCell::CountryBigFlagsCVCell(const uikit::CGRect& frame)
    : uikit::UICollectionViewCell(frame), myImageView(roundFlag()), myLabel(std::make_shared<uikit::UILabel>()) {
  myLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  myLabel->setFont(uikit::UIFont::systemFontOfSize(kNameFontSize));
  myLabel->setTextColor(uikit::UIColor::colorWithWhite(0.3, 1));
  contentView()->addSubview(myImageView);
  contentView()->addSubview(myLabel);
}

void CountryBigFlagsCVCell::configureWithCountry(const std::shared_ptr<CountryObj>& country) {
  // A null country clears the name, so a reused cell does not go on showing the previous one.
  myLabel->setText(country ? country->name : std::string());
  travel::people::setPicture(myImageView, country ? country->pic : std::string());
}

void CountryBigFlagsCVCell::layoutSubviews() {
  uikit::UICollectionViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  // The flag is centred across the cell and sits at its top, while the name takes the bottom 20
  // points: in a cell 80 high the label starts at 60.
  myImageView->setFrame(uikit::CGRectMake((b.size.width - kFlagSide) / 2, 0, kFlagSide, kFlagSide));
  makeRound(*myImageView);
  myLabel->setFrame(uikit::CGRectMake(0, b.size.height - kNameHeight, b.size.width, kNameHeight));
}
