/*
 * Shows an image in a view: picks the normal or highlighted picture, works out where the content
 * mode puts it and draws it into the current context.
 */
#include "platform/uikit/UIImageView.h"

#include <algorithm>

#include "platform/uikit/UIGraphics.h"

namespace uikit {

UIImageView::UIImageView(UIImagePtr image) : image_(std::move(image)) {
  setUserInteractionEnabled(false);
  // Reads the member, because the parameter has already been moved from.
  if (image_) setFrame({{0, 0}, image_->size()});
}

CGSize UIImageView::sizeThatFits(const CGSize& size) const { return image_ ? image_->size() : size; }

CGRect UIImageView::contentRect(UIViewContentMode mode, CGSize image, const CGRect& bounds) {
  // An image without area also takes the whole bounds, which keeps the divisions below from
  // dividing by zero.
  if (mode == UIViewContentMode::ScaleToFill || image.width <= 0 || image.height <= 0) return bounds;
  double scale = 1;
  if (mode == UIViewContentMode::ScaleAspectFit) {
    scale = std::min(bounds.size.width / image.width, bounds.size.height / image.height);
  } else if (mode == UIViewContentMode::ScaleAspectFill) {
    // A 200 x 100 image in 100 x 100 bounds has ratios 0.5 and 1. Fit takes 0.5 and draws 100 x 50
    // at y = 25; fill takes 1 and draws 200 x 100 at x = -50.
    scale = std::max(bounds.size.width / image.width, bounds.size.height / image.height);
  }
  const CGSize drawn{image.width * scale, image.height * scale};
  return {{bounds.midX() - drawn.width / 2, bounds.midY() - drawn.height / 2}, drawn};
}

void UIImageView::drawRect(const CGRect& rect) {
  const UIImagePtr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || !shown) return;
  context->drawImage(*shown, contentRect(contentMode(), shown->size(), rect));
}

}  // namespace uikit
