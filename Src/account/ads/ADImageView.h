#pragma once
// ADImageView: an advert's picture ("picNormal") for any screen. A tap
// raises the router event kSelectedBtnTapEvent naming the picture view under
// the same key, opens the advert's target and reports the click.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/core/data/ADObj.h"
#include "platform/uikit/UIImageView.h"

class ADImageView : public uikit::UIImageView {
 public:
  static constexpr const char* kSelectedBtnTapEvent = "kSelectedBtnTapEvent";

  // initWithFrame:andADObj:
  static std::shared_ptr<ADImageView> create(const uikit::CGRect& frame, std::shared_ptr<ADObj> obj);
  void imageTapped();

  std::shared_ptr<ADObj> myObj;

 private:
  explicit ADImageView(const uikit::CGRect& frame) : uikit::UIImageView(frame) {}
};
