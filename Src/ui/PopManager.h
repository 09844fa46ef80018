#pragma once
// The single entry point of the app's feedback elements: the toast (see
// PopNewView) and the wait view, a dark rounded square with a spinning
// indicator over the application window, optionally above a dimming mask.
// Every owner of the wait view holds a sign of its own (WaitSign): a server
// request, a purchase, an upload, a screen's own loading (ScreenSign). Only
// its owner gives a sign back. The wait view shows while a held sign shows,
// with the mask while such a sign asks for it. A show during the hide's fade
// keeps the wait view (and the mask it asks for) in the window.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIView.h"

class WaitSign;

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
  // What a sign tells (WaitSign): asked for, given back, or what it shows
  // for changed (a screen came on the screen or left it).
  void signAsked(const WaitSign& sign);
  void signGivenBack(const WaitSign& sign);
  void signsMoved();

  uikit::UIViewPtr maskView;
  uikit::UIViewPtr waitView;
  std::shared_ptr<uikit::UIActivityIndicatorView> myAct;
  bool isShow = false;

 private:
  PopManager();
  static std::shared_ptr<uikit::UIWindow> window();
  // Shows the wait view when an owner wants it, else hides it.
  void update();
  void fadeIn();
  void fadeOut();
  // A sign that shows asks for the mask.
  bool maskRequested() const;

  std::vector<const WaitSign*> signs_;  // the signs held, shown or not
};
