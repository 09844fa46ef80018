/*
 * Builds a card once and refills it for each live it is reused for. The constructor sets the fixed
 * looks and the nesting of views, configureWithPlayVideoObj fills in the content, and
 * layoutSubviews places everything from the current bounds. setUpGrid fixes the item size that
 * this layout relies on: a square cover with a text strip beneath it. A grid needs setUpGrid
 * before it can dequeue cards under kIdentifier.
 */
#include "Src/live/lists/LiveEntranceCardCell.h"

#include <algorithm>

#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr double kCardBorderGrey = 200.0 / 255;
constexpr double kRingGrey = 180.0 / 255;
constexpr double kHairline = 0.5;
constexpr double kCardCornerRadius = 8;
constexpr double kBadgeCornerRadius = 4;
constexpr double kRingSide = 30;
constexpr double kRingInset = 1.5;
constexpr double kInnerInset = 5;
constexpr double kBadgeHeight = 18;
constexpr double kBadgePadding = 6;
constexpr double kTitleFontSize = 13;
constexpr double kBadgeFontSize = 11;

}  // namespace

LiveEntranceCardCell::LiveEntranceCardCell(const uikit::CGRect& frame)
    : uikit::UICollectionViewCell(frame),
      bgView(std::make_shared<uikit::UIView>()),
      coverImageView(std::make_shared<uikit::UIImageView>()),
      titleLabel(std::make_shared<uikit::UILabel>()),
      personHeadView(std::make_shared<PersonHeadView>(uikit::CGRectMake(0, 0, kRingSide, kRingSide))),
      personHeaderBgView(std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, kRingSide, kRingSide))),
      countryBgView(std::make_shared<uikit::UIView>()),
      countryLabel(std::make_shared<uikit::UILabel>()) {
  bgView->setBackgroundColor(uikit::UIColor::whiteColor());
  // The cover is a square-cornered subview; without clipping it would cover the card's rounded
  // corners.
  bgView->setClipsToBounds(true);
  bgView->layer()->setBorderColor(uikit::UIColor::colorWithWhite(kCardBorderGrey, 1));
  bgView->layer()->setBorderWidth(kHairline);
  bgView->layer()->setCornerRadius(kCardCornerRadius);
  coverImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  coverImageView->setClipsToBounds(true);
  coverImageView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.9, 1));
  titleLabel->setFont(uikit::UIFont::systemFontOfSize(kTitleFontSize));
  titleLabel->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
  personHeaderBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  // Half the side as radius turns the 30-point square into a circle.
  personHeaderBgView->layer()->setCornerRadius(kRingSide / 2);
  personHeaderBgView->layer()->setBorderColor(uikit::UIColor::colorWithWhite(kRingGrey, 1));
  personHeaderBgView->layer()->setBorderWidth(kHairline);
  countryBgView->setBackgroundColor(uikit::UIColor::colorWithWhite(0, 0.5));
  countryBgView->layer()->setCornerRadius(kBadgeCornerRadius);
  countryLabel->setFont(uikit::UIFont::systemFontOfSize(kBadgeFontSize));
  countryLabel->setTextColor(uikit::UIColor::whiteColor());
  countryLabel->setTextAlignment(uikit::NSTextAlignment::Center);

  contentView()->addSubview(bgView);
  bgView->addSubview(coverImageView);
  bgView->addSubview(titleLabel);
  bgView->addSubview(personHeaderBgView);
  personHeaderBgView->addSubview(personHeadView);
  bgView->addSubview(countryBgView);
  countryBgView->addSubview(countryLabel);
}

std::string LiveEntranceCardCell::badgeText(const LiveObj& obj) {
  // A live without a country keeps its badge, with an empty name after the prefix.
  const std::string country = obj.countryobj ? obj.countryobj->name : std::string();
  return std::string(obj.playbackURL.starts_with("http") ? kReplayPrefix : kLivePrefix) + uikit::isolatedField(country);
}

// Each field is set for a null live as well, because a reused card would otherwise go on showing
// the previous one.
void LiveEntranceCardCell::configureWithPlayVideoObj(const std::shared_ptr<LiveObj>& obj) {
  titleLabel->setText(obj ? obj->title : std::string());
  personHeadView->setUpWithUserObj(obj ? obj->liverUser : nullptr, nullptr);
  countryLabel->setText(obj ? badgeText(*obj) : std::string());
  countryBgView->setHidden(!obj);
  YYWebGetImage::setImageWithImageView(coverImageView, obj ? obj->coverImageSrc : std::string(), nullptr, true);
  // The badge's width depends on its text, so new content needs a new layout even when the card's
  // size stays the same.
  setNeedsLayout();
}

void LiveEntranceCardCell::layoutSubviews() {
  // The base class goes first so that the content view's bounds are read after its own layout.
  uikit::UICollectionViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  const double w = b.size.width;
  bgView->setFrame(b);
  coverImageView->setFrame(uikit::CGRectMake(0, 0, w, w));
  const double stripTop = w;
  // What remains under the square cover; with the size from setUpGrid this is kTextStripHeight,
  // 35, which puts the ring 2.5 points below the cover.
  const double strip = b.size.height - w;
  personHeaderBgView->setFrame(uikit::CGRectMake(kInnerInset, stripTop + (strip - kRingSide) / 2, kRingSide, kRingSide));
  // Leaves 1.5 points of white on each side, so the head picture is 27 points wide inside the
  // 30-point ring.
  personHeadView->setFrame(
      uikit::CGRectMake(kRingInset, kRingInset, kRingSide - 2 * kRingInset, kRingSide - 2 * kRingInset));
  // Inset, ring and inset again: 5 + 30 + 5 puts the title at 40.
  const double titleLeft = 2 * kInnerInset + kRingSide;
  titleLabel->setFrame(uikit::CGRectMake(titleLeft, stripTop, w - titleLeft - kInnerInset, strip));
  const double badgeWidth = countryLabel->sizeThatFits({w, kBadgeHeight}).width + 2 * kBadgePadding;
  // The badge hugs its text, so a 50-point text gives 62, but a long country name is held within
  // the card's insets.
  countryBgView->setFrame(uikit::CGRectMake(kInnerInset, kInnerInset, std::min(badgeWidth, w - 2 * kInnerInset),
                                            kBadgeHeight));
  countryLabel->setFrame(countryBgView->bounds());
}

void LiveEntranceCardCell::setUpGrid(uikit::UICollectionView& grid, uikit::UICollectionViewFlowLayout& layout,
                                     double screenWidth) {
  grid.registerClass([](const std::string&) { return std::make_shared<LiveEntranceCardCell>(); }, kIdentifier);
  grid.setBackgroundColor(uikit::UIColor::clearColor());
  // kRowGaps covers the left, middle and right gaps of 10 each: a screen of 375 gives cards 172.5
  // wide and 207.5 high.
  const double w = (screenWidth - kRowGaps) * 0.5;
  layout.setItemSize({w, w + kTextStripHeight});
  layout.setMinimumInteritemSpacing(kGap);
  layout.setMinimumLineSpacing(kGap);
}

uikit::UIEdgeInsets LiveEntranceCardCell::sectionInsetBelow(double top) {
  // The order is top, left, bottom, right; the side insets equal the gap between cards, which the
  // width computed in setUpGrid counts on.
  return uikit::UIEdgeInsets{top, kGap, kBottomInset, kGap};
}
