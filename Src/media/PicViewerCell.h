#pragma once
// PicViewerCell: one page of the picture viewer: a zoomable page
// (PictureViewerImageScrollView) over the cell's width less the 20-point gap
// between pages, a loading indicator, and a thumbnail that stands in for a
// big picture still loading and grows into it when it arrives. A failed
// load shows "大图加载失败" on the app's window.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/media/PictureViewerImageScrollView.h"
#include "Src/media/PictureViewerObject.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UICollectionView.h"

class PicViewerCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CellIdentifer";
  static constexpr const char* kLoadFailedMessage = "大图加载失败";
  static constexpr double kPageGap = 20;
  static constexpr double kGrowDuration = 0.25;
  static constexpr double kActivitySide = 60;
  static constexpr double kActivityCornerRadius = 10;

  explicit PicViewerCell(const uikit::CGRect& frame = {});

  std::shared_ptr<PictureViewerImageScrollView> imagePlayerScrollView;
  std::shared_ptr<uikit::UIImageView> thumbImageView;
  std::string url;
  uikit::UIViewPtr containerView;
  uikit::UIViewPtr actView;

  void configureWithURL(const std::string& url, long index, const PicViewerAnimationObjPtr& animationObj,
                        PictureViewerImageScrollView::GetImageCompleteBlock block);
  void configureWithImage(const uikit::UIImagePtr& image, long index,
                          PictureViewerImageScrollView::GetImageCompleteBlock block);
  void handleWhenScaleWithAnimation(bool animated, const uikit::UITapGestureRecognizer* gesture);
  void handleAnimationInitWithObj(const PicViewerAnimationObjPtr& animationObj);
  void handleAnimationAfterGetBigImageWithObj(const PicViewerAnimationObjPtr& animationObj,
                                              const uikit::UIImagePtr& image);

  void layoutSubviews() override;

 private:
  void makePage();
};
