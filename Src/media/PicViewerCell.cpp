/*
 * Runs one page of the picture viewer, including the hand-over from a thumbnail to the big
 * picture. Configuring with an address shows the loading indicator, may put a thumbnail in place
 * of the hidden scroll view, and then starts the load there. When the load succeeds, the thumbnail
 * grows to the picture's resting frame and the scroll view is revealed. The animation object's
 * isCached flag decides whether that stage runs; a picture handed over directly skips it.
 */
#include "Src/media/PicViewerCell.h"

#include "Src/media/PicViewController.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIApplication.h"

using uikit::CGRect;

namespace {
constexpr int kToastTop = 2;
constexpr double kActivityAlpha = 0.5;
}  // namespace

// The zoomable page is not made here but on first layout or first configuration, when the cell's
// bounds give its size.
PicViewerCell::PicViewerCell(const CGRect& frame) : uikit::UICollectionViewCell(frame) {
  containerView = std::make_shared<uikit::UIView>(CGRect{{0, 0}, {frame.size.width, frame.size.height}});
  containerView->setUserInteractionEnabled(false);
  actView = std::make_shared<uikit::UIView>(CGRect{{0, 0}, {kActivitySide, kActivitySide}});
  actView->setBackgroundColor(uikit::UIColor::colorWithWhite(0, kActivityAlpha));
  actView->layer()->setCornerRadius(kActivityCornerRadius);
  actView->setUserInteractionEnabled(false);
  auto indicator = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::WhiteLarge);
  indicator->setCenter({kActivitySide / 2, kActivitySide / 2});
  indicator->startAnimating();
  actView->addSubview(indicator);
  actView->setHidden(true);
  contentView()->addSubview(containerView);
  contentView()->addSubview(actView);
}

void PicViewerCell::layoutSubviews() {
  const CGRect bounds = this->bounds();
  contentView()->setFrame(bounds);
  containerView->setFrame(bounds);
  if (!imagePlayerScrollView) makePage();
  // Centred on the page, not the cell, whose width includes the gap: a cell 420 wide puts the
  // indicator at x = 200.
  actView->setCenter({(bounds.size.width - kPageGap) / 2, bounds.size.height / 2});
  uikit::UICollectionViewCell::layoutSubviews();
}

void PicViewerCell::makePage() {
  const CGRect bounds = this->bounds();
  // Configuration can come before the first layout, so the container is sized here before its
  // height is read for the page.
  containerView->setFrame(bounds);
  imagePlayerScrollView = PictureViewerImageScrollView::initWithFrame(
      {{0, 0}, {bounds.size.width - kPageGap, containerView->frame().size.height}});
  imagePlayerScrollView->setBackgroundColor(uikit::UIColor::clearColor());
  // Index 1 puts the page above containerView and below actView, so the indicator stays visible
  // over the picture.
  contentView()->insertSubview(imagePlayerScrollView, 1);
}

void PicViewerCell::configureWithURL(const std::string& address, long index,
                                     const PicViewerAnimationObjPtr& animationObj,
                                     PictureViewerImageScrollView::GetImageCompleteBlock block) {
  if (!imagePlayerScrollView) makePage();
  url = address;
  actView->setHidden(false);
  // Must come before the load: a local picture completes inside the call below, and the completion
  // expects the thumbnail view to exist already.
  handleAnimationInitWithObj(animationObj);
  imagePlayerScrollView->getImageContentWithURL(
      address, index, whileAlive([this, animationObj, block](bool success, const uikit::UIImagePtr& image) {
        {
          actView->setHidden(true);
          if (success && image) {
            handleAnimationAfterGetBigImageWithObj(animationObj, image);
          } else {
            PopManager::sharedInstance().showMessage(kLoadFailedMessage, kToastTop,
                                                     uikit::UIApplication::sharedApplication().keyWindow());
          }
        }
        // The caller hears of the result last, after the indicator, thumbnail and page have been
        // updated.
        if (block) block(success, image);
      }));
}

void PicViewerCell::configureWithImage(const uikit::UIImagePtr& image, long index,
                                       PictureViewerImageScrollView::GetImageCompleteBlock block) {
  if (!imagePlayerScrollView) makePage();
  imagePlayerScrollView->getImageContentWithImage(image, index, std::move(block));
}

void PicViewerCell::handleWhenScaleWithAnimation(bool animated, const uikit::UITapGestureRecognizer* gesture) {
  if (imagePlayerScrollView) imagePlayerScrollView->handleWhenScaleWithAnimation(animated, gesture);
}

void PicViewerCell::handleAnimationInitWithObj(const PicViewerAnimationObjPtr& animationObj) {
  if (!animationObj) return;
  if (!thumbImageView) {
    thumbImageView = std::make_shared<uikit::UIImageView>();
    thumbImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
    thumbImageView->setClipsToBounds(true);
    thumbImageView->setHidden(true);
    // Index 0 places the thumbnail behind the page, so revealing the page covers it without a gap.
    contentView()->insertSubview(thumbImageView, 0);
  }
  // A cell can be configured again, so the state left by the previous picture is reset before
  // isCached is looked at.
  imagePlayerScrollView->setHidden(false);
  thumbImageView->setHidden(true);
  actView->setHidden(false);
  if (animationObj->isCached) return;
  imagePlayerScrollView->setHidden(true);
  // The starting view is held weakly and may be gone. The thumbnail then has zero size at the
  // page's centre, and its picture is requested from thumbImageSrc.
  auto start = animationObj->startImageView.lock();
  const uikit::CGSize size = start ? start->frame().size : uikit::CGSize{};
  const CGRect page = imagePlayerScrollView->bounds();
  thumbImageView->setFrame(
      {{(page.size.width - size.width) / 2, (page.size.height - size.height) / 2}, {size.width, size.height}});
  thumbImageView->setHidden(false);
  if (start && start->image()) {
    thumbImageView->setImage(start->image());
  } else {
    YYWebGetImage::setImageWithImageView(thumbImageView, animationObj->thumbImageSrc, nullptr, false);
  }
}

void PicViewerCell::handleAnimationAfterGetBigImageWithObj(const PicViewerAnimationObjPtr& animationObj,
                                                           const uikit::UIImagePtr& image) {
  // Without a thumbnail stage the page is simply shown; thumbImageView may still be null here if
  // no animation object has been used.
  if (!animationObj || animationObj->isCached) {
    imagePlayerScrollView->setHidden(false);
    if (thumbImageView) thumbImageView->setHidden(true);
    return;
  }
  // Set before the animation starts, so configuring again with the same object goes straight to
  // the page.
  animationObj->isCached = true;
  thumbImageView->setImage(image);
  actView->setHidden(true);
  const CGRect rest = PicViewController::getBigImageLastFrameWithImage(image);
  // The animation holds its own reference to the thumbnail, while the completion needs the cell.
  // The page appears only when the growth has ended, otherwise both pictures would show during it.
  uikit::UIView::animateWithDuration(
      kGrowDuration, [thumb = thumbImageView, rest] { thumb->setFrame(rest); }, whileAlive([this](bool) {
        imagePlayerScrollView->setHidden(false);
        thumbImageView->setHidden(true);
      }));
}
