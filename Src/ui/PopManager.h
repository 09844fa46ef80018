#pragma once
// The single entry point of the app's feedback elements: the toast (see
// PopNewView) and the wait view, a dark rounded square with a spinning
// indicator over the application window, optionally above a dimming mask.
// Shows are not counted: one hide ends any number of shows. A show during
// the hide's fade keeps the wait view (and the mask it asks for) in the
// window.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIView.h"

class PopManager {
 public:
  static constexpr double kMaskSide = 1024;
  static constexpr double kWaitSide = 80;
  static constexpr double kWaitCornerRadius = 10;
  static constexpr double kFadeDuration = 0.2;
  static constexpr double kWaitShownAlpha = 0.5;
  static constexpr double kMaskShownAlpha = 0.3;

  static PopManager& sharedInstance();

  // Shows the toast on `superview`; nothing for an empty text.
  void showMessage(const std::string& message, int32_t location, const uikit::UIViewPtr& superview);
  void dismissFromSuperView();
  void showWaitViewNeedMaskView(bool needMask);
  void hideWaitView();

  uikit::UIViewPtr maskView;
  uikit::UIViewPtr waitView;
  std::shared_ptr<uikit::UIActivityIndicatorView> myAct;
  bool isShow = false;

 private:
  PopManager();
  static std::shared_ptr<uikit::UIWindow> window();

  bool maskRequested_ = false;  // a show asked for the mask since the last hide
};
