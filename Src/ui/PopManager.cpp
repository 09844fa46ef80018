/*
 * Shows one shared wait view, with a dark mask if asked, while at least one registered WaitSign
 * shows, and passes messages to the shared PopNewView. Each change to the signs ends in update,
 * which works out the wanted state afresh from signs_ and fades in or out. isShow holds the state
 * last aimed for, so repeated updates do not restart a fade.
 */
#include "Src/ui/PopManager.h"

#include <algorithm>

#include "Src/ui/PopNewView.h"
#include "Src/ui/WaitSign.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

PopManager& PopManager::sharedInstance() {
  static auto* instance = new std::unique_ptr<PopManager>();  // lives for the whole process
  // A fresh process has no feedback on screen: the next caller makes it anew.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::App, [] { instance->reset(); });
  if (!*instance) instance->reset(new PopManager());
  return **instance;
}

std::shared_ptr<uikit::UIWindow> PopManager::window() {
  const auto& delegate = uikit::UIApplication::sharedApplication().delegate();
  return delegate ? delegate->window() : nullptr;
}

PopManager::PopManager() {
  maskView = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, kMaskSide, kMaskSide));
  maskView->setBackgroundColor(uikit::UIColor::blackColor());
  maskView->setAlpha(0);

  // Centred in the root screen's view as it is now; before there is one,
  // in the main screen.
  uikit::CGSize area = uikit::UIScreen::mainScreen().bounds().size;
  if (auto w = window(); w && w->rootViewController()) area = w->rootViewController()->view()->bounds().size;
  const float left = (static_cast<float>(area.width) - static_cast<float>(kWaitSide)) / 2;
  const float top = (static_cast<float>(area.height) - static_cast<float>(kWaitSide)) / 2;
  waitView = std::make_shared<uikit::UIView>(uikit::CGRectMake(left, top, kWaitSide, kWaitSide));
  waitView->setBackgroundColor(uikit::UIColor::blackColor());
  waitView->layer()->setCornerRadius(kWaitCornerRadius);
  waitView->setAlpha(0);

  myAct = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::WhiteLarge);
  const double side = myAct->frame().size.width;
  myAct->setFrame({{(kWaitSide - side) / 2, (kWaitSide - side) / 2}, {side, side}});
  myAct->startAnimating();
  waitView->addSubview(myAct);
}

void PopManager::showMessage(const std::string& message, int32_t location, const uikit::UIViewPtr& superview) {
  // An empty message or a missing superview leaves a toast already on screen untouched.
  if (message.empty() || !superview) return;
  const auto toast = PopNewView::sharedInstance();
  toast->showWithMessage(message, location, superview);
  superview->addSubview(toast);
}

void PopManager::dismissFromSuperView() { PopNewView::sharedInstance()->dismissFromSuperView(); }

void PopManager::signAsked(const WaitSign& sign) {
  // A sign asked for twice is kept once. Only its address is stored, so it must be given back
  // before it is destroyed, or update would call a dead object.
  if (std::ranges::find(signs_, &sign) == signs_.end()) signs_.push_back(&sign);
  update();
}

void PopManager::signGivenBack(const WaitSign& sign) {
  std::erase(signs_, &sign);
  update();
}

void PopManager::signsMoved() { update(); }

void PopManager::update() {
  if (std::ranges::any_of(signs_, [](const WaitSign* sign) { return sign->shows(); })) {
    fadeIn();
  } else {
    fadeOut();
  }
}

bool PopManager::maskRequested() const {
  return std::ranges::any_of(signs_, [](const WaitSign* sign) { return sign->shows() && sign->needsMask(); });
}

void PopManager::fadeIn() {
  const auto w = window();
  // Returns before isShow is set, so a later update tries again once there is a window.
  if (!w) return;
  // The mask stays only while a sign shown asks for it.
  if (maskRequested()) {
    w->addSubview(maskView);
  } else {
    maskView->removeFromSuperview();
  }
  // Adding a view that is already there brings it to the front. The wait view is added after the
  // mask, so it stays above it.
  w->addSubview(waitView);
  if (isShow) return;
  isShow = true;
  // The mask's alpha is set even when the mask is not in the window, so one asked for later in the
  // same show appears at its full strength.
  uikit::UIView::animateWithDuration(kFadeDuration, [this] {
    maskView->setAlpha(kMaskShownAlpha);
    waitView->setAlpha(kWaitShownAlpha);
  });
}

void PopManager::fadeOut() {
  if (!isShow) return;
  // Cleared before the fade starts, so the completion block can tell from it whether a new show
  // began meanwhile.
  isShow = false;
  uikit::UIView::animateWithDuration(
      kFadeDuration,
      [this] {
        waitView->setAlpha(0);
        maskView->setAlpha(0);
      },
      [this](bool) {
        // A show during the fade keeps what it asked for.
        if (!isShow) waitView->removeFromSuperview();
        if (!isShow || !maskRequested()) maskView->removeFromSuperview();
      });
}
