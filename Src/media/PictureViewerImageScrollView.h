#pragma once
// PictureViewerImageScrollView: one zoomable page of the picture viewer. It
// loads one picture (by web address, by a local path inside the app's
// folders, or given as an image), shows it at its rest size and zooms in
// fixed steps on a double tap (levels 0 smallest, 1 middle, 2 largest) or
// freely with a pinch. Pictures smaller than kMinimumPictureSide either way
// count as failures. A load replaced by a newer one on the same page is
// ignored when it ends late.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

class PictureViewerImageScrollView : public uikit::UIScrollView {
 public:
  using GetImageCompleteBlock = std::function<void(bool success, const uikit::UIImagePtr& image)>;
  static constexpr double kMinimumPictureSide = 5;
  static constexpr double kZoomStepDuration = 0.2;
  static constexpr double kInitialImageSide = 10;

  static std::shared_ptr<PictureViewerImageScrollView> initWithFrame(const uikit::CGRect& frame);

  std::shared_ptr<uikit::UIImageView> imageView;
  GetImageCompleteBlock getImageCompleteBlock;
  bool pageIndex = false;
  int32_t sizeLevel = 0;
  float middleLevelScale = 1;
  float xScale = 1;
  float yScale = 1;

  void getImageContentWithURL(const std::string& url, long index, GetImageCompleteBlock block);
  void getImageContentWithImage(const uikit::UIImagePtr& image, long index, GetImageCompleteBlock block);
  // One double-tap zoom step around the tap (point (0, 0) without one).
  void handleWhenScaleWithAnimation(bool animated, const uikit::UITapGestureRecognizer* gesture);
  void handleViewSizeWhenOriChangeAndWidth(float width, float height);

  float getRightScale() const;
  uikit::CGRect zoomRectForScale(float scale, uikit::CGPoint center) const;
  void updateZoomScale(float scale, uikit::CGPoint center);
  void setMaxMinZoomScalesForCurrentBounds();
  void handleAfterGetImage(const uikit::UIImagePtr& image);

  void layoutSubviews() override;

 private:
  class ZoomDelegate;
  explicit PictureViewerImageScrollView(const uikit::CGRect& frame);
  void initSDWebImage(const std::string& url);
  // Two zoom levels when the middle one is not below the maximum.
  bool hasTwoLevels() const { return middleLevelScale >= maximumZoomScale(); }
  void zoomEnded(double scale);
  void centreImageView();

  std::shared_ptr<ZoomDelegate> zoomDelegate_;
  // Counts loads; a completion of an older load finds a newer number.
  std::uint64_t loadNumber_ = 0;
};
