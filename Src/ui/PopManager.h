#pragma once
// The single entry point of the app's feedback elements: the toast (see
// PopNewView) and the wait view, a dark rounded square with a spinning
// indicator over the application window, optionally above a dimming mask.
// The wait view has two kinds of owners. The app's own work outside any
// screen (a purchase, an upload, a server request) shows and hides it
// through showWaitViewNeedMaskView and hideWaitView: those shows are not
// counted, one hide ends any number of them, and only they ask for the
// mask. A screen's own loading holds the screen's sign (ScreenSign), which
// only that screen gives back. The wait view shows while the app's own work
// shows it or a screen on screen holds its sign. A show during the hide's
// fade keeps the wait view (and the mask it asks for) in the window.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIView.h"

class ScreenSign;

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
  // The app's own shows and their one hide; a screen's sign stays.
  void showWaitViewNeedMaskView(bool needMask);
  void hideWaitView();
  // What a screen's sign tells (ScreenSign): asked for, given back, or its
  // screen came on the screen or left it.
  void signAsked(const ScreenSign& sign);
  void signGivenBack(const ScreenSign& sign);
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

  bool appShows_ = false;                 // the app's own work showed it since the last hide
  bool maskRequested_ = false;            // a show asked for the mask since the last hide
  std::vector<const ScreenSign*> signs_;  // the signs held, of screens on screen or not
};
