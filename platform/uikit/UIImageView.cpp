#include "platform/uikit/UIImageView.h"

namespace uikit {

UIImageView::UIImageView(UIImagePtr image) : image_(std::move(image)) {
  setUserInteractionEnabled(false);
  if (image_) setFrame({{0, 0}, image_->size()});
}

CGSize UIImageView::sizeThatFits(const CGSize& size) const { return image_ ? image_->size() : size; }

}  // namespace uikit
