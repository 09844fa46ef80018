#pragma once
// HotStateHeaderView: a grid header whose background has only its top
// corners rounded (kCornerRadius), through a shape-layer mask that follows
// the background's bounds at every layout.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

class HotStateHeaderView : public uikit::UIView {
 public:
  static constexpr double kCornerRadius = 5.5;

  explicit HotStateHeaderView(const uikit::CGRect& frame = {});
  void layoutSubviews() override;

  std::shared_ptr<uikit::UIView> bgView;
  std::shared_ptr<uikit::CAShapeLayer> maskLayer;
};
