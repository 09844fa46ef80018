/*
 * Shows one picture in a zoomable scroll view and steps it through zoom levels. Both entry points
 * store the completion block, advance the load number and, given a usable picture, end in
 * handleAfterGetImage. That method makes a new image view, works out the zoom limits and picks the
 * opening level. From then on sizeLevel records the level: taps advance it, and zooms that end at
 * a limit bring it back in line. Centring runs after zooms and on layout, so a picture smaller
 * than the page stays in the middle.
 */
#include "Src/media/PictureViewerImageScrollView.h"

#include <cmath>

#include "Src/ui/AppFolders.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIScreen.h"

using uikit::CGPoint;
using uikit::CGRect;

namespace {

constexpr double kZoomRounding = 1000;

// Both sides must reach the minimum; a smaller picture is reported as a failed load, as is a null
// one.
bool bigEnough(const uikit::UIImagePtr& image) {
  return image && image->size().width >= PictureViewerImageScrollView::kMinimumPictureSide &&
         image->size().height >= PictureViewerImageScrollView::kMinimumPictureSide;
}

}  // namespace

// Passes the scroll view's zoom events to the page. It refers to the page by plain reference, so
// it must not be used after the page is destroyed.
class PictureViewerImageScrollView::ZoomDelegate : public uikit::UIScrollViewDelegate {
 public:
  explicit ZoomDelegate(PictureViewerImageScrollView& page) : page_(page) {}
  uikit::UIViewPtr viewForZoomingInScrollView(uikit::UIScrollView&) override { return page_.imageView; }
  // Scrolling is off while a picture rests at its fitted size, so it is turned on as soon as a
  // zoom begins.
  void scrollViewWillBeginZooming(uikit::UIScrollView&, uikit::UIView*) override { page_.setScrollEnabled(true); }
  void scrollViewDidZoom(uikit::UIScrollView&) override { page_.centreImageView(); }
  void scrollViewDidEndZooming(uikit::UIScrollView&, uikit::UIView*, double scale) override { page_.zoomEnded(scale); }

 private:
  PictureViewerImageScrollView& page_;
};

std::shared_ptr<PictureViewerImageScrollView> PictureViewerImageScrollView::initWithFrame(const CGRect& frame) {
  return std::shared_ptr<PictureViewerImageScrollView>(new PictureViewerImageScrollView(frame));
}

PictureViewerImageScrollView::PictureViewerImageScrollView(const CGRect& frame) : uikit::UIScrollView(frame) {
  zoomDelegate_ = std::make_shared<ZoomDelegate>(*this);
  setDelegate(zoomDelegate_);
  imageView = std::make_shared<uikit::UIImageView>(CGRect{{0, 0}, {kInitialImageSide, kInitialImageSide}});
  setShowsHorizontalScrollIndicator(true);
  setShowsVerticalScrollIndicator(true);
}

void PictureViewerImageScrollView::getImageContentWithURL(const std::string& url, long index,
                                                          GetImageCompleteBlock block) {
  // Records just whether the index is non-zero: 1 and 5 store the same value.
  pageIndex = index != 0;
  getImageCompleteBlock = std::move(block);
  initSDWebImage(url);
}

void PictureViewerImageScrollView::getImageContentWithImage(const uikit::UIImagePtr& image, long index,
                                                            GetImageCompleteBlock block) {
  pageIndex = index != 0;
  getImageCompleteBlock = std::move(block);
  // Makes a web load still under way out of date, so its late result cannot replace this picture.
  ++loadNumber_;
  handleAfterGetImage(image);
}

void PictureViewerImageScrollView::initSDWebImage(const std::string& url) {
  // Taken before the local and web paths part, so a local picture also supersedes an earlier web
  // load.
  const std::uint64_t load = ++loadNumber_;
  auto fail = [this] {
    if (getImageCompleteBlock) getImageCompleteBlock(false, nullptr);
  };
  // Anything that is not a web address is read at once as a file, and only if the path resolves
  // inside the app's folders. The completion block therefore runs before this method returns.
  if (!YYWebGetImage::isWebAddress(url)) {
    auto path = AppFolders::resolvedPathInside(url);
    auto image = path ? uikit::UIImage::imageWithContentsOfFile(*path) : nullptr;
    if (bigEnough(image)) {
      handleAfterGetImage(image);
    } else {
      fail();
    }
    return;
  }
  YYWebGetImage::setImageWithImageViewAndCompleteBlock(
      imageView, url, nullptr, false,
      whileAlive(
          [this, load](const uikit::UIImagePtr& image, bool success, services::WebImageFromType, const std::string&) {
            if (loadNumber_ != load) return;  // replaced by a newer load
            if (success && bigEnough(image)) {
              handleAfterGetImage(image);
            } else if (getImageCompleteBlock) {
              getImageCompleteBlock(false, nullptr);
            }
          }));
}

// Replaces the shown picture. The order matters: zoom returns to 1 before the frame and content
// size are set, because both are unzoomed measures, and the limits must be known before a level is
// chosen.
void PictureViewerImageScrollView::handleAfterGetImage(const uikit::UIImagePtr& image) {
  if (imageView) imageView->removeFromSuperview();
  imageView = std::make_shared<uikit::UIImageView>(image);
  const double screenScale = uikit::UIScreen::mainScreen().scale();
  const uikit::CGSize size = image ? image->size() : uikit::CGSize{};
  setZoomScale(1);
  // The view is the picture's size times the screen scale: 800 by 400 on a 2x screen gives 1600 by
  // 800, and the zoom limits are worked out from that.
  imageView->setFrame({{0, 0}, {size.width * screenScale, size.height * screenScale}});
  addSubview(imageView);
  setContentSize(imageView->frame().size);
  setScrollEnabled(false);
  setMaxMinZoomScalesForCurrentBounds();
  setZoomScale(getRightScale(), false);
  // A picture taller in proportion than the page starts one level up. On a 400 by 600 page, an 800
  // by 2400 view has scales 0.5 and 0.25, so it opens at 0.5, filling the width and scrollable.
  if (xScale > yScale) handleWhenScaleWithAnimation(false, nullptr);
  setNeedsLayout();
  layoutIfNeeded();
  if (getImageCompleteBlock) getImageCompleteBlock(true, image);
}

// Derives the levels from the two fitting scales. On a 400 by 600 page, a 1600 by 800 view gives
// 0.25 and 0.75: the minimum is 0.25, the middle 0.75 and the maximum 1. Also resets sizeLevel, so
// the caller must apply the matching zoom afterwards.
void PictureViewerImageScrollView::setMaxMinZoomScalesForCurrentBounds() {
  sizeLevel = 0;
  const uikit::CGSize page = bounds().size;
  const uikit::CGSize image = imageView ? imageView->bounds().size : uikit::CGSize{};
  if (image.width > 0 && image.height > 0) {
    xScale = static_cast<float>(page.width / image.width);
    yScale = static_cast<float>(page.height / image.height);
    double maximum = 1.0;
    // Rounded down to thousandths, so the fitted picture does not come out larger than the page
    // through rounding.
    double minimum = std::floor(std::min(xScale, yScale) * kZoomRounding) / kZoomRounding;
    middleLevelScale = static_cast<float>(std::floor(std::max(xScale, yScale) * kZoomRounding) / kZoomRounding);
    // Capping at 1 stops small pictures from being enlarged. A 200 by 300 view on a 400 by 600
    // page would fit at 2, so all three levels become 1.
    if (middleLevelScale > maximum) middleLevelScale = static_cast<float>(maximum);
    if (minimum > maximum) minimum = maximum;
    // A picture with the page's proportions has equal fitting scales, so the middle level moves to
    // the maximum instead of repeating the minimum. The cast compares both at float precision.
    if (middleLevelScale == static_cast<float>(minimum)) middleLevelScale = static_cast<float>(maximum);
    setMinimumZoomScale(minimum);
    setMaximumZoomScale(maximum);
  } else {
    // An empty picture would mean dividing by zero, so its levels are all 1 and tapping changes
    // nothing.
    setMinimumZoomScale(1);
    setMaximumZoomScale(1);
    middleLevelScale = 1;
  }
}

// Turns sizeLevel into a zoom: 0 is the fitted size, and 1 is the maximum with two levels or the
// middle scale with three.
float PictureViewerImageScrollView::getRightScale() const {
  if (hasTwoLevels()) {
    return static_cast<float>(sizeLevel == 0 ? minimumZoomScale() : maximumZoomScale());
  }
  if (sizeLevel == 1) return middleLevelScale;
  if (sizeLevel == 2) return static_cast<float>(maximumZoomScale());
  return static_cast<float>(minimumZoomScale());
}

// Moves one level on and wraps round: 0, 1, 0 with two levels, or 0, 1, 2, 0 with three. Does
// nothing when the limits are equal. The animated argument has no effect.
void PictureViewerImageScrollView::handleWhenScaleWithAnimation(bool /*animated*/,
                                                                const uikit::UITapGestureRecognizer* gesture) {
  if (minimumZoomScale() == maximumZoomScale()) return;
  if (hasTwoLevels()) {
    sizeLevel = sizeLevel == 0 ? 1 : 0;
  } else {
    sizeLevel = sizeLevel == 0 ? 1 : (sizeLevel == 1 ? 2 : 0);
  }
  setScrollEnabled(sizeLevel != 0);
  // The tap in the image view's own (unzoomed) space.
  CGPoint center{0, 0};
  // Dividing by the zoom undoes the scaling: a tap at (100, 150) at zoom 0.25 becomes (400, 600).
  // Without a gesture the step aims at the top-left corner.
  if (gesture) {
    const CGPoint inPage = gesture->locationInView(this);
    const double scale = zoomScale();
    center = {inPage.x / scale, inPage.y / scale};
  }
  updateZoomScale(getRightScale(), center);
}

// The higher the scale, the smaller the area that fills the page: at 0.5, a 400 by 600 page shows
// 800 by 1200, which around (400, 600) starts at (0, 0).
CGRect PictureViewerImageScrollView::zoomRectForScale(float scale, CGPoint center) const {
  const uikit::CGSize page = bounds().size;
  const double width = page.width / scale, height = page.height / scale;
  return {{center.x - width / 2, center.y - height / 2}, {width, height}};
}

void PictureViewerImageScrollView::updateZoomScale(float scale, CGPoint center) {
  // The zoom is narrowed to float before comparing, since a value such as 0.333 differs between
  // float and double.
  if (static_cast<float>(zoomScale()) == scale) return;
  const CGRect target = zoomRectForScale(scale, center);
  // The page may be gone when the step ends (the viewer rebuilds its pages
  // as the phone turns): the completion goes through its lifeline.
  uikit::UIView::animateWithDuration(
      kZoomStepDuration, 0, uikit::UIViewAnimationOptionCurveEaseInOut, [this, target] { zoomToRect(target, false); },
      whileAlive([this](bool) { centreImageView(); }));
  centreImageView();
}

// Keeps sizeLevel true after a pinch: ending at the maximum makes the next tap return to the
// fitted size. A zoom that ends between the limits leaves the level as it was.
void PictureViewerImageScrollView::zoomEnded(double scale) {
  if (scale >= maximumZoomScale()) {
    sizeLevel = hasTwoLevels() ? 1 : 2;
  } else if (scale <= minimumZoomScale()) {
    sizeLevel = 0;
  }
}

// Changes the size and keeps the origin. The zoom limits are not worked out again here; that
// happens when a picture is set.
void PictureViewerImageScrollView::handleViewSizeWhenOriChangeAndWidth(float width, float height) {
  CGRect frame = this->frame();
  frame.size = {width, height};
  setFrame(frame);
}

// Centres the picture along a side where it is smaller than the page and keeps it at 0 where it is
// larger, so scrolling reaches all of it. A 400 by 200 picture on a 400 by 600 page goes to y =
// 200.
void PictureViewerImageScrollView::centreImageView() {
  if (!imageView) return;
  const uikit::CGSize page = bounds().size;
  // Moved by its centre: the frame of a zoomed view carries its transform.
  const CGRect frame = imageView->frame();
  const double x = frame.size.width < page.width ? std::floor((page.width - frame.size.width) / 2) : 0;
  const double y = frame.size.height < page.height ? std::floor((page.height - frame.size.height) / 2) : 0;
  // Moves the view only when its place differs, since this runs again on each layout pass.
  if (frame.origin.x != x || frame.origin.y != y) {
    imageView->setCenter({x + frame.size.width / 2, y + frame.size.height / 2});
  }
}

// The platform also lays a scroll view out as it scrolls or changes size, so centring here follows
// those changes too.
void PictureViewerImageScrollView::layoutSubviews() {
  uikit::UIScrollView::layoutSubviews();
  centreImageView();
}
