#pragma once
// A view that shows an image (and a highlighted image while highlighted).
//
// Thread safety: main thread only.

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace uikit {

class UIImageView : public UIView {
 public:
  UIImageView() { setUserInteractionEnabled(false); }
  explicit UIImageView(const CGRect& frame) : UIView(frame) { setUserInteractionEnabled(false); }
  explicit UIImageView(UIImagePtr image);

  const UIImagePtr& image() const { return image_; }
  void setImage(UIImagePtr image) { image_ = std::move(image); }
  const UIImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(UIImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  // The image's size in points.
  CGSize sizeThatFits(const CGSize& size) const override;
  // The image (highlighted one while highlighted) placed by the content mode.
  void drawRect(const CGRect& rect) override;

  // Where an image of `image` points lands in `bounds` under `mode`.
  static CGRect contentRect(UIViewContentMode mode, CGSize image, const CGRect& bounds);

 private:
  UIImagePtr image_;
  UIImagePtr highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace uikit
