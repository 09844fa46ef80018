/*
 * Paints a white background through a shape mask that is resized together with the view.
 */
#include "Src/live/lists/HotStateHeaderView.h"

#include "platform/uikit/UIColor.h"

HotStateHeaderView::HotStateHeaderView(const uikit::CGRect& frame)
    : uikit::UIView(frame),
      bgView(std::make_shared<uikit::UIView>(bounds())),
      maskLayer(std::make_shared<uikit::CAShapeLayer>()) {
  bgView->setBackgroundColor(uikit::UIColor::whiteColor());
  bgView->layer()->setMask(maskLayer);
  addSubview(bgView);
}

void HotStateHeaderView::layoutSubviews() {
  bgView->setFrame(bounds());
  const uikit::CGRect b = bgView->bounds();
  maskLayer->setFrame(b);
  // A path does not stretch with its layer; one left from a smaller size would cut off part of a
  // grown header.
  maskLayer->setPath(uikit::UIBezierPath::bezierPathWithRoundedRect(
      b, uikit::UIRectCornerTopLeft | uikit::UIRectCornerTopRight, {kCornerRadius, kCornerRadius}));
}
