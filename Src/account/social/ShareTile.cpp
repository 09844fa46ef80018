/*
 * Gives share tiles one look, kept in two free functions: style sets what stays fixed, layOut sets
 * what depends on the bounds. ShareTileButton::make applies the style once, and layoutSubviews
 * places the parts again at each layout pass. platformRow takes its pictures, titles and order
 * from ShareView, so buttons and panel agree.
 */
#include "Src/account/social/ShareTile.h"

#include "Src/account/social/ShareView.h"
#include "platform/uikit/UIImage.h"

namespace sharetile {

void style(uikit::UIImageView& picture, uikit::UILabel& title) {
  // A round plate behind the platform's picture.
  picture.setBackgroundColor(uikit::UIColor::colorWithWhite(0.88, 1));
  // Without clipping, a square picture would stick out past the round corners that layOut sets.
  picture.setClipsToBounds(true);
  title.setFont(uikit::UIFont::systemFontOfSize(kTitleFontSize));
  title.setTextAlignment(uikit::NSTextAlignment::Center);
}

void layOut(uikit::UIImageView& picture, uikit::UILabel& title, const uikit::CGRect& bounds) {
  // For bounds of 50 by 75 the plate covers 0 to 50 with radius 25, a full circle, and the title
  // covers 55 to 75.
  const double side = bounds.size.width;
  picture.setFrame({bounds.origin, {side, side}});
  picture.layer()->setCornerRadius(side / 2);
  title.setFrame({{bounds.origin.x, bounds.maxY() - kTitleHeight}, {side, kTitleHeight}});
}

}  // namespace sharetile

std::shared_ptr<ShareTileButton> ShareTileButton::make(const uikit::CGPoint& origin, const std::string& pictureName,
                                                       const std::string& title, long shareIndex,
                                                       const uikit::UIColorPtr& titleColor) {
  auto button = std::make_shared<ShareTileButton>();
  sharetile::style(*button->imageView(), *button->titleLabel());
  button->setFrame({origin, sharetile::kSize});
  button->setImage(uikit::UIImage::imageNamed(pictureName), uikit::UIControlStateNormal);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(titleColor, uikit::UIControlStateNormal);
  button->setTag(shareIndex);
  return button;
}

std::vector<std::shared_ptr<ShareTileButton>> ShareTileButton::platformRow(double width, double top, double gap,
                                                                           const uikit::UIColorPtr& titleColor) {
  const auto& entries = ShareView::platformEntries();
  const double count = static_cast<double>(entries.size());
  // Half of what tiles and gaps leave free. Five tiles with width 320 and gap 10 leave 320 - 250 -
  // 40 = 30, so the row runs from 15 to 305.
  double left = (width - count * sharetile::kSize.width - (count - 1) * gap) / 2;
  std::vector<std::shared_ptr<ShareTileButton>> row;
  for (const ShareView::Entry& entry : entries) {
    row.push_back(make({left, top}, entry[0], entry[1], ShareView::shareIndexOfTitle(entry[1]), titleColor));
    left += sharetile::kSize.width + gap;
  }
  return row;
}

void ShareTileButton::layoutSubviews() { sharetile::layOut(*imageView(), *titleLabel(), bounds()); }
