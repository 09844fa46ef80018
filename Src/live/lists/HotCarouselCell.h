#pragma once
// HotCarouselCell: a page of the hot list's carousel, one picture filling
// the page.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/UIImageView.h"

class HotCarouselCell : public uikit::UIView {
 public:
  explicit HotCarouselCell(const uikit::CGRect& frame);
  void layoutSubviews() override;

  // The page's content, sized to the cell's bounds.
  std::shared_ptr<uikit::UIView> customView;
  std::shared_ptr<uikit::UIImageView> myImageView;
};
